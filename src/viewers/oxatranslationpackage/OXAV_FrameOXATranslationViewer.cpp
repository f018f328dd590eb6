/*
 * Edits one text string and, in a grid, its translations. Strings holds the row of the current
 * key, Translations follows it as its detail, and Languages feeds the pick list in the grid. The
 * string's own columns are written by their data set, whereas translation rows go through
 * applyTranslation to TranslationAdmin, as do new and deleted strings. TranslationAdmin is made in
 * InitForTable and gets its session in ConnectToDatabase, so both must have run before a row is
 * posted. ShowCurrentObject closes and reopens the two sets for each new key.
 */
#include "OXAV_FrameOXATranslationViewer.h"

#include "L1misc.h"
#include "OXAF_NewStringDialog.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "db/DataSet.h"
#include "oxa_oraclepackage_TranslationAdmin.h"
#include "ui_OXAV_FrameOXATranslationViewer.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"
#include "widgets/DataSetModel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeView>

namespace oxa {

namespace {

const QString kStringsView = QStringLiteral("oxa_translation.v_oxa_trans_strings");
const QString kTranslationsView = QStringLiteral("oxa_translation.v_oxa_trans_translations");

// The language of a translation is picked from the languages in the grid's cell.
class LanguageDelegate : public QStyledItemDelegate {
 public:
  LanguageDelegate(db::DataSet* languages, QObject* parent) : QStyledItemDelegate(parent), m_languages(languages) {}
  // The list is built anew each time a cell is opened for editing, from the rows Languages holds
  // at that moment; while that set is closed the list is empty.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cboLangCode"));
    if (m_languages && m_languages->active())
      for (int r = 0; r < m_languages->recordCount(); ++r)
        combo->addItem(m_languages->textAt(r, m_languages->fieldByName(QStringLiteral("LANG_CODE")).index()));
    return combo;
  }
  // The combo is not editable, so a text it does not hold changes nothing: on a new row without a
  // language the first entry stays selected.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  // Turns null if the data set is destroyed first, which createEditor checks before it reads.
  QPointer<db::DataSet> m_languages;
};

QString text(const db::DataSet& ds, const QString& field) { return ds.fieldByName(field).asString(); }

// Who made a translation is shown on the menu's ground, as text the user reads but never types:
// the cells are painted by the grid's own delegate on that ground.
class MenuGroundDelegate : public QStyledItemDelegate {
 public:
  // The delegate passed in is borrowed for painting and measuring; this class does not own it.
  MenuGroundDelegate(QAbstractItemDelegate* cells, QObject* parent) : QStyledItemDelegate(parent), m_cells(cells) {}
  static QColor Ground() { return QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window); }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The ground is laid before the text is painted over it. A selected cell is left out so that
    // the grid's own highlight shows.
    if (!option.state.testFlag(QStyle::State_Selected)) painter->fillRect(option.rect, Ground());
    m_cells->paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return m_cells->sizeHint(option, index);
  }

 private:
  QPointer<QAbstractItemDelegate> m_cells;
};

// Tab and Shift+Tab pass over the column from cell to cell: the column has no tab stop. The mouse
// and the arrow keys still reach it.
class ColumnWithoutTabStop : public QObject {
 public:
  // The view is also the parent, so the filter lives exactly as long as the view it watches and
  // the maker need not keep a pointer.
  ColumnWithoutTabStop(QTreeView* view, int column) : QObject(view), m_view(view), m_column(column) {
    view->installEventFilter(this);
  }

 protected:
  // Returning false leaves the key to the view's ordinary handling; true means the move was made
  // here and the view must not make its own as well.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab with a modifier other than Shift, such as Ctrl+Tab, is left alone, and so is a view
    // where Tab does not move between cells.
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & ~Qt::ShiftModifier) != Qt::NoModifier || !m_view->tabKeyNavigation())
      return false;
    // Shift+Tab can arrive as Backtab or as Tab with Shift held, and both mean going back.
    const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    const QModelIndex next = step(m_view->currentIndex(), back);
    // At the first or last cell Tab leaves the grid, as it always does.
    if (!next.isValid()) return false;
    m_view->setCurrentIndex(next);
    return true;
  }

 private:
  // The next cell in reading order (the previous going back) that is shown and not in the column.
  QModelIndex step(QModelIndex at, bool back) const {
    // Without a model or a current cell there is nowhere to start from, and the key goes on to the
    // view.
    const QAbstractItemModel* model = m_view->model();
    if (!model || !at.isValid()) return {};
    const int columns = model->columnCount(at.parent());
    // With three columns and column 2 left out, going on from row 0, column 1 passes column 2 and
    // lands on row 1, column 0; going back from there lands on row 0, column 1. The limit, here
    // seven steps, ends the search when no column can be entered.
    for (int guard = 0; guard <= 2 * columns; ++guard) {
      int row = at.row();
      int column = at.column() + (back ? -1 : 1);
      // Past the last column the search wraps to the next row, and before the first column to the
      // previous one; the row test below then catches both ends of the grid.
      if (column >= columns) column = 0, ++row;
      if (column < 0) column = columns - 1, --row;
      if (row < 0 || row >= model->rowCount(at.parent())) return {};
      at = model->index(row, column, at.parent());
      if (column != m_column && !m_view->isColumnHidden(column)) return at;
    }
    return {};
  }

  QTreeView* m_view;
  int m_column;
};

}  // namespace

TOXATranslationViewer::TOXATranslationViewer(QWidget* parent)
    : TOxaBasicEditViewer(parent, QStringLiteral("OXATranslationViewer")),
      ui(std::make_unique<Ui::TOXATranslationViewer>()) {
  ui->setupUi(this);

  Languages = new db::DataSet(this);
  Languages->setObjectName(QStringLiteral("Languages"));
  Languages->setSql(QStringLiteral("select * from oxa_translation.v_oxa_trans_languages"));
  Languages->setReadOnly(true);
  // All rows are fetched at opening, because the language editor walks through recordCount rows to
  // fill its list.
  Languages->setQueryAllRecords(true);

  // The string's own columns are edited in place and wait for "Lagre".
  Strings = new db::DataSet(this);
  Strings->setObjectName(QStringLiteral("Strings"));
  Strings->setSql(QStringLiteral("SELECT id, default_lang_code, category, owner, exception_number, creator, ROWID "
                                 "FROM  %1 WHERE  ID = :ID")
                      .arg(kStringsView));
  Strings->declareVariable(QStringLiteral("ID"), db::DataType::Text);
  Strings->setUpdatingTable(kStringsView);
  Strings->setKeyFields(QStringLiteral("ID"));
  Strings->setCommitOnPost(false);
  // The fields are there once the set is open, and the set is reopened for each string, so their
  // rules are set after each opening.
  Strings->hooks().afterOpen = [](db::DataSet& ds) {
    // The id ties the translations to the string and is what the package calls refer to, so it is
    // not changed in place.
    ds.fieldByName(QStringLiteral("ID")).setReadOnly(true);
    ds.fieldByName(QStringLiteral("CREATOR")).setReadOnly(true);
    for (const char* name : {"DEFAULT_LANG_CODE", "CATEGORY"}) ds.fieldByName(QLatin1String(name)).setRequired(true);
  };

  // The translations follow the string. They are written through the package, in the session's
  // transaction like everything else of the viewer: "Lagre" commits them, "Angre" drops them.
  Translations = new db::DataSet(this);
  Translations->setObjectName(QStringLiteral("Translations"));
  Translations->setSql(
      QStringLiteral("select id, lang_code, string, creator, rowid from %1 where id = :ID").arg(kTranslationsView));
  Translations->declareVariable(QStringLiteral("ID"), db::DataType::Text);
  Translations->setUpdatingTable(kTranslationsView);
  // A string has one row per language, so the id alone does not tell its translations apart.
  Translations->setKeyFields(QStringLiteral("ID;LANG_CODE"));
  Translations->setCommitOnPost(false);
  // The master supplies :ID, which is why ShowCurrentObject sets the variable on Strings only.
  Translations->setMaster(Strings, {QStringLiteral("ID")}, {QStringLiteral("ID")});
  // Replaces the data set's own writing of rows. The action travels as an int and is cast back in
  // applyTranslation.
  Translations->setApplyRecordHandler(
      [this](db::DataSet& ds, db::ApplyAction action) { return applyTranslation(ds, static_cast<int>(action)); });
  Translations->hooks().afterOpen = [this](db::DataSet& ds) {
    ds.fieldByName(QStringLiteral("CREATOR")).setReadOnly(true);
    ds.fieldByName(QStringLiteral("STRING")).setRequired(true);
    ds.fieldByName(QStringLiteral("LANG_CODE")).setRequired(true);
    // The hook runs at each opening, so the lookup field is added only if it is not already there.
    if (!ds.findField(QStringLiteral("LANG_CODE_LOOKUP")))
      ds.addLookupField(QStringLiteral("LANG_CODE_LOOKUP"), QStringLiteral("LANG_CODE"), Languages,
                        QStringLiteral("LANG_CODE"), QStringLiteral("LANG_CODE"));
  };

  m_links = new TOxaFieldLinks(Strings, this);
  m_links->link(ui->edtID, QStringLiteral("ID"));
  m_links->link(ui->edtDefaultLangCode, QStringLiteral("DEFAULT_LANG_CODE"));

  widgets::DataNavigator* nav = ui->navTranslations;
  nav->setVisibleButtons({widgets::DataNavigator::Insert, widgets::DataNavigator::Delete, widgets::DataNavigator::Post,
                          widgets::DataNavigator::Cancel, widgets::DataNavigator::Refresh});
  // The navigator's buttons run through RunCommand, the same way a refused write in the grid is
  // reported further down.
  nav->setRunner([this](const std::function<void()>& command) { RunCommand(command); });
  nav->setDataSet(Translations);

  widgets::DataGrid* grid = ui->gridTranslations;
  grid->setDataSet(Translations);
  grid->beginUpdate();
  const int stringColumn = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("STRING"));
  grid->setColumnCaption(stringColumn, QStringLiteral("STRING"));
  grid->setColumnWidth(stringColumn, 300);
  const int langColumn = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("LANG_CODE"));
  grid->setColumnCaption(langColumn, QStringLiteral("LANG_CODE"));
  grid->setColumnWidth(langColumn, 90);
  const int creatorColumn = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("CREATOR"));
  grid->setColumnCaption(creatorColumn, QStringLiteral("CREATOR"));
  grid->setColumnWidth(creatorColumn, 120);
  grid->endUpdate();
  grid->setEditable(true);
  // A translation is posted as a whole (with the navigator, by moving to another row, or by
  // Lagre), not cell by cell: a new one needs its text and its language before the package takes it.
  if (auto* model = grid->findChild<widgets::DataSetModel*>()) model->setPostOnEdit(false);
  auto* languages = new LanguageDelegate(Languages, grid);
  grid->view()->setItemDelegateForColumn(langColumn, languages);
  // The grid's ordinary delegate is fetched here and does the actual painting of the creator
  // cells.
  grid->view()->setItemDelegateForColumn(creatorColumn, new MenuGroundDelegate(grid->view()->itemDelegate(), grid));
  // Must be on: the filter installed next does nothing in a view where Tab does not move between
  // cells.
  grid->view()->setTabKeyNavigation(true);
  new ColumnWithoutTabStop(grid->view(), creatorColumn);
  // The refusal arrives as a text and is thrown inside RunCommand, so it is handled like an error
  // from any other command.
  connect(grid, &widgets::DataGrid::writeRefused, this,
          [this](const QString& message) { RunCommand([&] { throw Exception(message); }); });

  SetUpActions(ui->actNy, ui->actLagre, ui->actRollback, ui->actSlett, ui->actForrige, ui->actNeste);
}

TOXATranslationViewer::~TOXATranslationViewer() = default;

void TOXATranslationViewer::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaBasicEditViewer::InitForTable(metaController, tableID);
  // Made without a session; ConnectToDatabase hands that over before the sets are opened.
  TranslationAdmin = new TOxaTranslationAdmin(this);
}

void TOXATranslationViewer::ConnectToDatabase() {
  TOxaBasicEditViewer::ConnectToDatabase();
  SetActionTexts();
  db::Session* session = FindDBSession(GetDBServices().get());
  // Without a session nothing is opened and the actions are not updated.
  if (!session) return;
  if (TranslationAdmin) TranslationAdmin->SetSession(session);
  // Languages comes first because the lookup field of Translations reads from it, and Strings
  // comes before Translations because it is the master.
  Languages->open();
  Strings->open();
  Translations->open();
  UpdateActions();
}

void TOXATranslationViewer::ShowCurrentObject() {
  // The detail is closed before its master, so that it does not follow a master that is going
  // away.
  Translations->close();
  Strings->close();
  // With no current key both sets stay closed, and the links are loaded all the same so that the
  // edit fields follow the set.
  if (CurrentKey().isEmpty()) {
    m_links->load();
    UpdateActions();
    return;
  }
  // The key must be in place before Strings opens, as the query selects by it; Translations then
  // takes the id from the opened row.
  Strings->setVariable(QStringLiteral("ID"), CurrentKey());
  Strings->open();
  Translations->open();
  m_links->load();
  UpdateActions();
}

// Returns the id of the created string, or an empty key when the user cancels.
QString TOXATranslationViewer::CreateNewObject() {
  const auto services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  TfrmNewStringDialog dialog(this);
  QStringList languages, categories;
  services->FillStrings(QStringLiteral("select lang_code from oxa_translation.v_oxa_trans_languages order by 1"),
                        languages, false, 0);
  services->FillStrings(QStringLiteral("select category from oxa_translation.v_oxa_trans_string_categories order by 1"),
                        categories, false, 0);
  dialog.SetLanguages(languages);
  dialog.SetCategories(categories);
  // What was typed goes to the package as values, quotes and all, when OK is pressed; a refusal
  // keeps the dialog open with it.
  dialog.SetCreate([&] {
    RunAllOrNone(*services, [&] {
      RunWithRefusalInWords([&] {
        // Only the id needs trimming: accept has already replaced category and language with
        // entries of the lists wherever these have any.
        TranslationAdmin->AddString(dialog.ID().trimmed(), dialog.Category(), dialog.Language(), dialog.Text());
      });
    });
  });
  // The string already exists when Accepted comes back, since the dialog closes only after the
  // creation has succeeded.
  if (ExecModalDialog(dialog) != QDialog::Accepted) return {};
  // Trimmed exactly as it was for AddString, so that the key finds the row just made.
  return dialog.ID().trimmed();
}

void TOXATranslationViewer::DeleteConfirmed() {
  // With no string shown there is no id to pass on.
  if (!Strings->active() || Strings->isEmpty()) return;
  TranslationAdmin->DropString(text(*Strings, QStringLiteral("ID")));
}

// Writes one translation row through the package. True tells the data set that the row is dealt
// with; an action not known here gives false. Errors from the package are not caught, so they
// reach whoever posted the row.
bool TOXATranslationViewer::applyTranslation(db::DataSet& ds, int action) {
  switch (static_cast<db::ApplyAction>(action)) {
    case db::ApplyAction::Delete:
      TranslationAdmin->DropTranslation(text(ds, QStringLiteral("ID")), text(ds, QStringLiteral("LANG_CODE")));
      return true;
    case db::ApplyAction::Insert:
      // The id is read from the string itself, not from the new row, whose own id need not be
      // filled in.
      TranslationAdmin->AddTranslation(text(*Strings, QStringLiteral("ID")), text(ds, QStringLiteral("LANG_CODE")),
                                       text(ds, QStringLiteral("STRING")));
      return true;
    // Nothing is locked on the server; the action is simply reported as done.
    case db::ApplyAction::Lock: return true;
    case db::ApplyAction::Update: {
      const QString id = text(ds, QStringLiteral("ID"));
      const QString lang = text(ds, QStringLiteral("LANG_CODE"));
      // The language is part of the key, so the value from before the edit is needed to find the
      // existing translation.
      const QString oldLang = ds.fieldByName(QStringLiteral("LANG_CODE")).oldValue().toString();
      // A translation moved to another language leaves the old one.
      if (!oldLang.isEmpty() && oldLang != lang) {
        // Moving a text from NOR to ENG drops the NOR translation and adds one for ENG. Both calls
        // run in the same transaction, so undoing brings the old one back.
        TranslationAdmin->DropTranslation(id, oldLang);
        TranslationAdmin->AddTranslation(id, lang, text(ds, QStringLiteral("STRING")));
      } else {
        // The language is unchanged, or there was no old one, so the text is replaced under the
        // same key.
        TranslationAdmin->ReplaceTranslation(id, lang, text(ds, QStringLiteral("STRING")));
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace oxa
