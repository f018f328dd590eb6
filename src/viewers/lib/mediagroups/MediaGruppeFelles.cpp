/*
 * Builds the data sets behind the persons of media groups and lets the user put a person into a
 * row of a person grid. LagMediagruppePersonData makes the sets and SettOppPersonGrid shows one of
 * them. The controller works on such a set: a double click or a typed name goes through run() to
 * PickFrom(), which holds the search, returns the focus and hands the answer to write(). write()
 * fills the row but does not post it; the check from KrevPersonOgRolle comes at the post. The
 * controller keeps view and data set as bare pointers, so both must live as long as it uses them.
 */
#include "MediaGruppeFelles.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_SearchDialog.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/PlainCellDelegate.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <QtWidgets/QTreeView>

namespace oxa {

// The program's own Exception carries its text as a QString, so it is taken as it is; the text of
// other exceptions is bytes and is read in the local encoding.
QString MediagruppeFeiltekst(const std::exception& e) {
  const auto* own = dynamic_cast<const Exception*>(&e);
  return own ? own->message() : QString::fromLocal8Bit(e.what());
}

// The set comes back unopened and without parameters: the caller declares those its SQL names
// before opening it.
db::DataSet* LagMediagruppeDataSet(QObject* owner, const QString& name, const QString& sql) {
  auto* ds = new db::DataSet(owner);
  ds->setObjectName(name);
  ds->setSql(sql);
  // Everything waits in the session's transaction for a save.
  ds->setCommitOnPost(false);
  return ds;
}

namespace {

// The media groups' search: the universe's persons of the common register; "Ny Person" asks for
// a name and adds the person there. Without a photograph there is no universe, and no search.
TPersonSoekOppsett MediagruppePersonSoek(const std::shared_ptr<IOxaDBServices>& services,
                                         IPersonuniversProvider* provider) {
  // The lambda holds the bare provider pointer, so the provider must live as long as this search
  // can be run.
  TPersonSoekOppsett s = FellesPersonSoek(services, [provider] { return provider->GetPersonuniversFormgruppe(); });
  s.caption = QStringLiteral("Velg person");
  return s;
}

// The name cell: what is typed there is the search's text once the cell is left, never the name
// itself. Its cells are drawn as the grid's others are.
class PersonNameCellDelegate : public widgets::PlainCellDelegate {
 public:
  PersonNameCellDelegate(QObject* parent, std::function<void(const QModelIndex&, const QString&)> search)
      : widgets::PlainCellDelegate(parent), m_search(std::move(search)) {}
  // Nothing is written to the model, which is why that parameter has no name. An editor that was
  // opened and left without typing is not modified and starts no search.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !line->isModified()) return;
    // After the editor has closed: the search is a dialog of its own.
    QTimer::singleShot(0, parent(), [search = m_search, index = QPersistentModelIndex(index), text = line->text()] {
      // Qt drops the call if parent() is destroyed before the timer fires. The text was copied
      // because the editor may be gone by now, and the persistent index follows its row or turns
      // invalid if the row disappears.
      search(index, text);
    });
  }

 private:
  std::function<void(const QModelIndex&, const QString&)> m_search;
};

}  // namespace

// A hidden window is left alone, and one that is already active is not activated again. The target
// must not be null.
void ReturnFocusTo(QWidget* target) {
  QWidget* top = target->window();
  if (!top->isVisible()) return;
  if (QApplication::activeWindow() != top) top->activateWindow();
  // The target is the window's focus child at once: the window gives it the focus as its
  // activation arrives, before any key the user types next, and nothing here runs the events.
  target->setFocus(Qt::OtherFocusReason);
}

// The services are fixed here, so they are wrapped in a function that hands out the same pointer
// at each pick.
TOxaPersonGridDatasetAndSearchDialogController::TOxaPersonGridDatasetAndSearchDialogController(
    std::shared_ptr<IOxaDBServices> services, widgets::DataGrid* grid, IPersonuniversProvider* univers,
    const QString& nameField, const QString& personIdField, db::DataSet* dataSet, const QString& masterVariable,
    QObject* parent)
    : TOxaPersonGridDatasetAndSearchDialogController([services] { return services; }, grid,
                                                     MediagruppePersonSoek(services, univers), nameField, personIdField,
                                                     dataSet, parent) {
  OXA_ASSERT(univers != nullptr);
  // Set only by this constructor. In the other two it stays empty, which turns off the check in
  // PickFrom() for a missing master.
  m_masterVariable = masterVariable;
}

// A null grid is passed on as a null view, so that the assert on m_view meets it before the grid
// itself is used.
TOxaPersonGridDatasetAndSearchDialogController::TOxaPersonGridDatasetAndSearchDialogController(
    std::function<std::shared_ptr<IOxaDBServices>()> services, widgets::DataGrid* grid, TPersonSoekOppsett search,
    const QString& nameField, const QString& personIdField, db::DataSet* dataSet, QObject* parent)
    : TOxaPersonGridDatasetAndSearchDialogController(
          std::move(services), grid ? grid->view() : nullptr,
          [grid](int column) { return grid->columnFieldName(column); }, std::move(search), nameField, personIdField,
          dataSet, parent) {
  // The grid's rows may be sorted or grouped: the row edited is the focused record.
  m_recordOf = [grid](const QModelIndex&) { return grid->focusedRecord(); };
  // A change of columns can move the name to another position, and delegates are set by position,
  // so the name delegate has to be placed anew.
  connect(grid, &widgets::DataGrid::columnsChanged, this, [this] { placeNameDelegate(); });
}

// The other two constructors end up here. Row and record are taken to be the same number, which
// holds for a view straight on the data set's model; the grid constructor replaces m_recordOf
// afterwards.
TOxaPersonGridDatasetAndSearchDialogController::TOxaPersonGridDatasetAndSearchDialogController(
    std::function<std::shared_ptr<IOxaDBServices>()> services, QAbstractItemView* view,
    std::function<QString(int)> fieldOfColumn, TPersonSoekOppsett search, const QString& nameField,
    const QString& personIdField, db::DataSet* dataSet, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_view(view),
      m_fieldOfColumn(std::move(fieldOfColumn)),
      m_recordOf([](const QModelIndex& index) { return index.row(); }),
      m_search(std::move(search)),
      m_nameField(nameField),
      m_personIdField(personIdField),
      m_ds(dataSet) {
  OXA_ASSERT(static_cast<bool>(m_services));
  OXA_ASSERT(m_view != nullptr);
  OXA_ASSERT(m_ds != nullptr);
  OXA_ASSERT(static_cast<bool>(m_search.query));
  // Field names are compared without regard to case, so a column "NAVN" matches a name field
  // "navn". Double clicks in other columns are ignored.
  m_connection = connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (m_fieldOfColumn(index.column()).compare(m_nameField, Qt::CaseInsensitive) != 0) return;
    run([this] { Pick(false); });
  });
}

TOxaPersonGridDatasetAndSearchDialogController::~TOxaPersonGridDatasetAndSearchDialogController() {
  // Ended here by hand, since QObject's own destructor would do it only after the members the
  // lambda uses are gone.
  disconnect(m_connection);
}

// Asked for anew at each pick rather than kept, so a change of services between two picks is
// followed.
std::shared_ptr<IOxaDBServices> TOxaPersonGridDatasetAndSearchDialogController::services() const {
  std::shared_ptr<IOxaDBServices> services = m_services();
  OXA_ASSERT(services != nullptr);
  return services;
}

// A Runner takes over the error handling as well: what the pick raises is then not caught here.
// Direct calls of Pick(), PickFrom() and Remove() do not pass through here, so their errors reach
// the caller.
void TOxaPersonGridDatasetAndSearchDialogController::run(const std::function<void()>& pick) {
  if (Runner) {
    Runner(pick);
    return;
  }
  try {
    pick();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    // An EAbort ends the pick without a message; other standard exceptions are shown to the user.
    ReportError(e);
  }
}

// The delegate is made the first time this is switched on and then kept. Switching off only takes
// it away from its column, so it can be put back later.
void TOxaPersonGridDatasetAndSearchDialogController::SetNameCellSearch(bool on) {
  m_nameCellSearch = on;
  if (on && !m_nameDelegate) {
    m_nameDelegate = new PersonNameCellDelegate(this, [this](const QModelIndex& index, const QString& text) {
      run([&] {
        // The search starts from a timer, so the data set may have been closed since the text was
        // typed.
        if (!m_ds->active()) return;
        // The user may have moved on before the search starts. In a table view, a name typed in
        // row 3 and left by a click on row 5 gives record 3 while recNo() may be 5; setRecNo(3)
        // goes back so that the person lands in the row of the typed text. An invalid index gives
        // -1 and no move.
        const int record = index.isValid() ? m_recordOf(index) : -1;
        if (!m_ds->isEmpty() && record >= 0 && m_ds->recNo() != record)
          RunWithRefusalInWords([&] { m_ds->setRecNo(record); });
        // With no rows there is nothing to change, so the typed text searches for the person of a
        // new row.
        PickFrom(text, m_ds->isEmpty());
      });
    });
    if (const auto* rows = dynamic_cast<const widgets::PlainCellDelegate*>(m_view->itemDelegate()))
      static_cast<widgets::PlainCellDelegate*>(m_nameDelegate)->setDrawsGridLines(rows->drawsGridLines());
    // A reset or new headers can mean other columns. Only the model the view has at this moment is
    // listened to.
    if (QAbstractItemModel* model = m_view->model()) {
      connect(model, &QAbstractItemModel::modelReset, this, [this] { placeNameDelegate(); });
      connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { placeNameDelegate(); });
    }
  }
  placeNameDelegate();
}

// Compares each column with the name field and corrects only those that differ. If NAVN moves from
// column 0 to column 1, column 0 goes back to the view's common delegate and column 1 gets the
// search delegate. Delegates that others have set on other columns are not touched.
void TOxaPersonGridDatasetAndSearchDialogController::placeNameDelegate() {
  if (!m_nameDelegate || !m_view->model()) return;
  for (int c = 0; c < m_view->model()->columnCount(); ++c) {
    const bool name = m_nameCellSearch && m_fieldOfColumn(c).compare(m_nameField, Qt::CaseInsensitive) == 0;
    if (name && m_view->itemDelegateForColumn(c) != m_nameDelegate) m_view->setItemDelegateForColumn(c, m_nameDelegate);
    else if (!name && m_view->itemDelegateForColumn(c) == m_nameDelegate) m_view->setItemDelegateForColumn(c, nullptr);
  }
}

void TOxaPersonGridDatasetAndSearchDialogController::Pick(bool newRow) {
  // Checked before the name is read below, since a closed or empty set has no current row to read
  // it from.
  if (!newRow && (!m_ds->active() || m_ds->isEmpty())) return;
  PickFrom(newRow ? QString() : m_ds->fieldByName(m_nameField).asString(), newRow);
}

// The checks come before the search opens, so the user does not choose a person who then has no
// row to go to. False means nothing was written; a refused write raises instead.
bool TOxaPersonGridDatasetAndSearchDialogController::PickFrom(const QString& text, bool newRow) {
  if (!m_ds->active()) return false;
  if (!newRow && m_ds->isEmpty()) return false;
  // A new row belongs to the master whose key is in this variable. While it is null, the row would
  // have nothing to be linked to.
  if (newRow && !m_masterVariable.isEmpty() && m_ds->getVariable(m_masterVariable).isNull())
    throw Exception(QStringLiteral("Velg først en versjon å knytte personen til."));
  // The temporary pointer from services() lives to the end of this statement and so keeps the
  // services alive throughout the search.
  const TPersonSoekSvar svar = KjorPersonSoek(*services(), m_view->window(), m_search, text);
  // The search is a window of its own, without a parent to hand the activation back to: the user
  // goes on in the grid, picked or not.
  ReturnFocusTo(m_view);
  if (!svar.valgt && !svar.ny) return false;
  write(newRow, svar.id, svar.navn);
  // Reached only when write() succeeded; a refused write has already left by its exception.
  if (OnPicked) OnPicked();
  return true;
}

void TOxaPersonGridDatasetAndSearchDialogController::Remove() {
  if (!m_ds->active() || m_ds->isEmpty()) return;
  RunWithRefusalInWords([this] { m_ds->deleteRecord(); });
}

// Handles three cases: a new row is appended, a row being browsed is put into edit, and a row
// already being edited is used as it stands. Each needs its own way back if a step is refused. On
// success the row stays unposted.
void TOxaPersonGridDatasetAndSearchDialogController::write(bool newRow, const QVariant& id, const QString& name) {
  // Read before append() or edit() changes the state; the way back in the handler depends on it.
  const bool wasBrowsing = m_ds->state() == db::DataSetState::Browse;
  const bool hadRow = !newRow && !m_ds->isEmpty();
  // Kept as variants, so that a null is put back as a null.
  const QVariant oldID = hadRow ? m_ds->fieldByName(m_personIdField).value() : QVariant();
  const QVariant oldName = hadRow ? m_ds->fieldByName(m_nameField).value() : QVariant();
  try {
    RunWithRefusalInWords([&] {
      if (newRow) m_ds->append();
      else if (wasBrowsing) m_ds->edit();
      m_ds->fieldByName(m_personIdField).setValue(id);
      // In the person sets made below, the name comes from the join with FELLES__PERSON. Without
      // this line the row would hold the new id beside the old name.
      m_ds->fieldByName(m_nameField).setValue(name);
    });
  } catch (...) {
    // The row as it was: no half row, and a row being edited keeps its own values.
    if (newRow || wasBrowsing) {
      // If append() or edit() was itself refused, the set may still be browsing, and then there is
      // nothing to cancel.
      if (m_ds->state() != db::DataSetState::Browse) m_ds->cancel();
    } else if (hadRow) {
      // The edit was begun before this call, so cancelling would also lose the user's other
      // changes in the row. Only the two fields go back: if id 12 became 40 and setting the name
      // then failed, the id is 12 again.
      m_ds->fieldByName(m_personIdField).setValue(oldID);
      m_ds->fieldByName(m_nameField).setValue(oldName);
    }
    throw;
  }
}

namespace {

// A lookup cell edited as a drop-down of the lookup's texts; the chosen text sets the key.
class OppslagsDelegat : public widgets::PlainCellDelegate {
 public:
  OppslagsDelegat(QObject* parent, db::DataSet* lookup, QString textField)
      : widgets::PlainCellDelegate(parent), m_lookup(lookup), m_textField(std::move(textField)) {}
  // The list is filled anew for each edit, after all the lookup's rows are fetched, so it shows
  // the lookup as it is then. A lookup that is closed or gone gives an empty list. commitData is a
  // non-const signal, hence the const_cast in this const method.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cboOppslag"));
    if (m_lookup && m_lookup->active()) {
      m_lookup->fetchAll();
      const int text = m_lookup->fieldByName(m_textField).index();
      for (int r = 0; r < m_lookup->recordCount(); ++r) combo->addItem(m_lookup->textAt(r, text));
    }
    // A choice is written at once, as a pick in a list is.
    connect(combo, &QComboBox::activated, combo,
            [this, combo] { Q_EMIT const_cast<OppslagsDelegat*>(this)->commitData(combo); });
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // findText gives -1 for a text the lookup does not have; nothing is then selected, and
    // setModelData writes nothing.
    combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // Choosing the text the cell already shows does not touch the row. This also stops a second
    // write when the editor closes after a choice that was committed at once.
    if (combo->currentIndex() < 0 || combo->currentText() == index.data(Qt::DisplayRole).toString()) return;
    model->setData(index, combo->currentText(), Qt::EditRole);
  }

 private:
  // Turns null when the lookup is destroyed, which createEditor tests for.
  QPointer<db::DataSet> m_lookup;
  QString m_textField;
};

}  // namespace

// A view does not take ownership of its delegates, so parent owns this one and must outlive its
// use in the view.
QStyledItemDelegate* LagOppslagsDelegat(QObject* parent, db::DataSet* lookup, const QString& textField) {
  return new OppslagsDelegat(parent, lookup, textField);
}

// A field the rows lack is not demanded: findField gives null for it and its test is skipped. With
// PERSON_ID 12 and PERSONROLLE_ID null the post is stopped by the exception; in a set without
// PERSONROLLE_ID the same person passes.
void KrevPersonOgRolle(db::DataSet* persons) {
  persons->hooks().beforePost = [](db::DataSet& ds) {
    const db::Field* person = ds.findField(QStringLiteral("PERSON_ID"));
    const db::Field* role = ds.findField(QStringLiteral("PERSONROLLE_ID"));
    if ((person && person->isNull()) || (role && role->isNull()))
      throw Exception(QStringLiteral("Du må fylle ut både person og rolle før du kan lagre posten."));
  };
}

// Declares the parameters but neither fills them nor opens the sets; that is left to the caller.
TMediagruppePersonData LagMediagruppePersonData(QObject* owner) {
  TMediagruppePersonData d;
  d.roller = LagMediagruppeDataSet(owner, QStringLiteral("dsetRoller"),
                                   QStringLiteral("SELECT * FROM FELLES__PERSONROLLE order by navn"));
  d.roller->setReadOnly(true);

  d.opptakPerson = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetOpptakPerson"),
      QStringLiteral("SELECT p.navn, p.adresse, op.* FROM FELLES__PERSON p, FELLES__OPPTAK_PERSON op WHERE "
                     "op.OPPTAKS_ID=:OPPTAKS_ID AND\nop.PERSON_ID = p.PERSON_ID order by p.navn, op.opptak_person_id"));
  d.opptakPerson->declareVariable(QStringLiteral("OPPTAKS_ID"), db::DataType::Integer);
  // The select joins two tables, so the one that takes the changes is named, with its key below.
  // Name and address belong to the person's own table.
  d.opptakPerson->setUpdatingTable(QStringLiteral("felles__opptak_person"));
  d.opptakPerson->setKeyFields(QStringLiteral("OPPTAK_PERSON_ID"));

  d.mediaObjekt = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetMediaObjekt"),
      QStringLiteral("select m.* from felles__media_objekt m where m.MEDIA_OBJEKT_ID=:MEDIA_OBJEKT_ID"));
  d.mediaObjekt->declareVariable(QStringLiteral("MEDIA_OBJEKT_ID"), db::DataType::Integer);
  d.mediaObjekt->setUpdatingTable(QStringLiteral("felles__media_objekt"));
  d.mediaObjekt->setKeyFields(QStringLiteral("MEDIA_OBJEKT_ID"));

  // The counterpart of opptakPerson for a version. The row's key ends the sort order, so rows with
  // equal names keep a fixed order.
  d.mediaObjektPerson = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetMediaObjektPerson"),
      QStringLiteral("SELECT p.navn, p.adresse, op.* FROM FELLES__PERSON p, FELLES__objekt_person op WHERE "
                     "op.MEDIA_OBJEKT_ID=:MEDIA_OBJEKT_ID AND\nop.PERSON_ID = p.PERSON_ID order by p.navn, "
                     "op.objekt_person_id"));
  d.mediaObjektPerson->declareVariable(QStringLiteral("MEDIA_OBJEKT_ID"), db::DataType::Integer);
  d.mediaObjektPerson->setUpdatingTable(QStringLiteral("felles__objekt_person"));
  d.mediaObjektPerson->setKeyFields(QStringLiteral("OBJEKT_PERSON_ID"));

  d.mediagruppePerson = LagMediagruppeDataSet(owner, QStringLiteral("dsetMediagruppePerson"),
                                              QStringLiteral("SELECT *  FROM OXA_FELLES.V_MEDIAGRUPPE_PERSON "
                                                             "WHERE MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID"));
  d.mediagruppePerson->setReadOnly(true);
  d.mediagruppePerson->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);

  // RolleNavn is found by key: a row with PERSONROLLE_ID 3 shows NAVN of the row in roller whose
  // PERSONROLLE_ID is 3. roller must therefore exist before this loop.
  for (db::DataSet* persons : {d.opptakPerson, d.mediaObjektPerson})
    persons->addLookupField(QStringLiteral("RolleNavn"), QStringLiteral("PERSONROLLE_ID"), d.roller,
                            QStringLiteral("PERSONROLLE_ID"), QStringLiteral("NAVN"));
  return d;
}

// The set must have the fields NAVN and RolleNavn, as the two sets given the lookup in
// LagMediagruppePersonData do.
void SettOppPersonGrid(widgets::DataGrid* grid, db::DataSet* persons) {
  grid->setDataSet(persons);
  grid->beginUpdate();
  int c = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("NAVN"));
  grid->setColumnCaption(c, QStringLiteral("Navn"));
  grid->setColumnWidth(c, 180);
  c = grid->addColumn(widgets::GridColumnKind::Lookup, QStringLiteral("RolleNavn"));
  grid->setColumnCaption(c, QStringLiteral("Rolle"));
  grid->setColumnWidth(c, 140);
  grid->endUpdate();
}

QStringList MediagruppeAndreKoblinger(IOxaDBServices& services, qint64 enhet, int tabellID, qint64 radID) {
  TPackageCall andre(MustGetDBSession(&services), QStringLiteral("oxa_felles"), QStringLiteral("andre_koblinger"));
  // The arguments go by position, so their order must stay the one the database function expects.
  andre.arg(enhet, db::DataType::Integer)
      .arg(tabellID, db::DataType::Integer)
      .arg(radID, db::DataType::Integer)
      .returns(db::DataType::Unknown)
      .readOnly()
      .execute();
  // A row with TABELL "X" and RAD_ID 17 becomes "X 17". An empty list means that no other links
  // were found.
  QStringList links;
  for (db::Query& rows = andre.rows(); !rows.eof(); rows.next())
    links << rows.fieldAsString(QStringLiteral("TABELL")) + QLatin1Char(' ') +
                 rows.fieldAsString(QStringLiteral("RAD_ID"));
  return links;
}

}  // namespace oxa
