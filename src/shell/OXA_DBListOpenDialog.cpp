/*
 * Lets the user find one saved list in a modal form and hands it out as a shared pointer. The
 * setters for session, controller and table all go through SetActive, which empties the form and
 * fills the type box once a connected session and an active controller are both there. SetDirId
 * then builds the catalogue path, and FillListView reads that catalogue's contents into the view.
 * Clicks and the typed name meet in m_chosen, MayClose decides whether OK may close the form, and
 * Execute answers the result. The action at the end passes that list on to a window of its own.
 */
#include "OXA_DBListOpenDialog.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DBList_Imp.h"
#include "OXA_ExplorerDB.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace oxa {

namespace {

// The type box's fixed entries.
constexpr int kAllLists = -2;
// Chosen as a type, the dividing line narrows nothing: FillListView adds no condition for -3, so
// it shows the same lists as kAllLists.
constexpr int kSeparator = -3;
// Lists of the tables in m_knownTableIDs, together with the lists that have no table.
constexpr int kKnownTypes = -4;
// Stands for lists whose tabell_id is null. It shares the item data with the table ids of the
// model, of which only those above 0 become a condition.
constexpr int kMultiType = 0;

// The form refuses to close with OK until a list is chosen.
class OpenForm : public QDialog {
 public:
  // An empty function means no check at all.
  std::function<bool()> mayClose;
  // Both accept() and reject() end here, so the button, the Enter key and the accept of a double
  // click all meet the same check, while cancelling passes freely. Returning without calling the
  // base class leaves the form open.
  void done(int result) override {
    if (result == QDialog::Accepted && mayClose && !mayClose()) return;
    QDialog::done(result);
  }
};

// Used for database failures while the view is filled and for a typed name that is not found; the
// form stays open after either.
void showError(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok);
  ExecModalDialog(box);
}

}  // namespace

// The form is built once and only hidden between calls of Execute, so the widget pointers hold
// from here to the destructor.
TOxaDBListOpenDialog::TOxaDBListOpenDialog(QObject* owner) : QObject(owner) { BuildForm(); }

// The view is emptied while it still exists: a list handed out by Execute may outlive the dialog
// and must not keep a pointer to an item that goes with the form. The form has no parent, so it is
// deleted here.
TOxaDBListOpenDialog::~TOxaDBListOpenDialog() {
  ClearListView();
  delete m_form;
}

// Widgets are made without a parent and get the form as theirs through the grid, which makes the
// form their owner. The connections come last, so nothing set up before them calls a handler.
void TOxaDBListOpenDialog::BuildForm() {
  auto* form = new OpenForm;
  form->mayClose = [this] { return MayClose(); };
  m_form = form;
  m_form->setWindowTitle(QStringLiteral("Opne"));
  m_form->setWindowFlags(Qt::Tool);
  m_form->resize(400, 350);
  auto* grid = new QGridLayout(m_form);

  auto* lookInLabel = new QLabel(QStringLiteral("Sjå &i:"));
  m_lookIn = new QComboBox;
  m_lookIn->setMinimumWidth(180);
  lookInLabel->setBuddy(m_lookIn);
  m_up = new QToolButton;
  m_up->setIcon(m_form->style()->standardIcon(QStyle::SP_FileDialogToParent));
  m_up->setToolTip(QStringLiteral("Opp"));
  auto* newCatalogue = new QToolButton;
  newCatalogue->setIcon(m_form->style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  auto* listButton = new QToolButton;
  listButton->setIcon(m_form->style()->standardIcon(QStyle::SP_FileDialogListView));
  listButton->setCheckable(true);
  // Checked before toggled is connected, so the matching look of the view has to be set by hand
  // further down.
  listButton->setChecked(true);
  // The two look buttons have the same parent and so switch each other off; listening to toggled
  // of this one is enough to follow both.
  listButton->setAutoExclusive(true);
  auto* detailsButton = new QToolButton;
  detailsButton->setIcon(m_form->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  detailsButton->setCheckable(true);
  detailsButton->setAutoExclusive(true);
  auto* top = new QHBoxLayout;
  top->addWidget(lookInLabel);
  top->addWidget(m_lookIn, 1);
  top->addWidget(m_up);
  top->addWidget(newCatalogue);
  top->addWidget(listButton);
  top->addWidget(detailsButton);
  grid->addLayout(top, 0, 0, 1, 3);

  m_view = new QTreeWidget;
  m_view->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Type"), QStringLiteral("Kommentar")});
  m_view->setRootIsDecorated(false);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setMinimumHeight(120);
  // A plain list at first: the name column only.
  m_view->setHeaderHidden(true);
  m_view->setColumnHidden(1, true);
  m_view->setColumnHidden(2, true);
  grid->addWidget(m_view, 1, 0, 1, 3);

  auto* nameLabel = new QLabel(QStringLiteral("Liste&namn:"));
  m_name = new QLineEdit;
  nameLabel->setBuddy(m_name);
  m_open = new QPushButton(QStringLiteral("&Opne"));
  // Enter in the name box presses this button, which sends the typed name to MayClose.
  m_open->setDefault(true);
  grid->addWidget(nameLabel, 2, 0);
  grid->addWidget(m_name, 2, 1);
  grid->addWidget(m_open, 2, 2);
  auto* typeLabel = new QLabel(QStringLiteral("Liste&type:"));
  m_type = new QComboBox;
  typeLabel->setBuddy(m_type);
  auto* cancel = new QPushButton(QStringLiteral("&Avbryt"));
  grid->addWidget(typeLabel, 3, 0);
  grid->addWidget(m_type, 3, 1);
  grid->addWidget(cancel, 3, 2);
  m_status = new QStatusBar;
  grid->addWidget(m_status, 4, 0, 1, 3);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  connect(m_open, &QPushButton::clicked, m_form, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, m_form, &QDialog::reject);
  // activated comes only from a choice by the user. RebuildLookIn and Up set the index in code and
  // therefore fill the view themselves.
  connect(m_lookIn, &QComboBox::activated, this, &TOxaDBListOpenDialog::LookInChanged);
  connect(m_up, &QToolButton::clicked, this, &TOxaDBListOpenDialog::Up);
  // Needed beside currentItemChanged: a click on the item that is current already changes nothing
  // there, yet must restore the choice after the user has typed another name.
  connect(m_view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ItemClicked(item); });
  // Follows the keyboard too. The item is null when the view loses its current item, which
  // ListOfItem accepts.
  connect(m_view, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ItemClicked(item); });
  connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { ItemDoubleClicked(item); });
  // Setting the box in code sends this signal as well; m_filling keeps that from reading the
  // database.
  connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_filling) FillListView();
  });
  connect(listButton, &QToolButton::toggled, this, [this](bool on) {
    m_view->setHeaderHidden(on);
    m_view->setColumnHidden(1, on);
    m_view->setColumnHidden(2, on);
  });
}

QString TOxaDBListOpenDialog::GetTitle() const { return m_form->windowTitle(); }
void TOxaDBListOpenDialog::SetTitle(const QString& title) { m_form->setWindowTitle(title); }

// This and SetSession may come in either order: SetActive needs both, so the first call leaves the
// dialog inactive and the second activates it. Null deactivates it.
void TOxaDBListOpenDialog::SetMetaController(TOXA_MetaController* controller) {
  m_controller = controller;
  SetActive(controller != nullptr);
}

void TOxaDBListOpenDialog::SetSession(db::Session* session) {
  m_session = session;
  SetActive(session != nullptr);
}

void TOxaDBListOpenDialog::SetTableId(int tableID) {
  // Told on every update of the action: refilling each time would throw away where the user is.
  if (m_active && tableID == m_tableID) return;
  m_tableID = tableID;
  // Fills the type box anew, so the table's entry can only be looked up after this.
  SetActive(true);
  if (!m_active) return;
  // A table the type box does not offer gives -1, and the box stays on its first entry, all lists.
  const int entry = m_type->findData(tableID);
  if (entry >= 0) {
    // No filling of the view here: SetActive has cleared m_dirShown, so the next Execute shows the
    // catalogue and reads the lists with this type.
    m_filling = true;
    m_type->setCurrentIndex(entry);
    m_filling = false;
  }
}

// Starts from an empty form each time, also when it was active before. m_dirID is kept, so the
// next Execute returns to the catalogue shown last, while the cleared m_dirShown makes it read
// that catalogue again.
void TOxaDBListOpenDialog::SetActive(bool active) {
  m_lookIn->clear();
  ClearListView();
  m_active = false;
  m_dirShown = false;
  if (active && m_session && m_controller && m_session->isConnected() && m_controller->GetActive()) {
    FillTypeBox();
    m_active = true;
  }
}

// The data of each entry is what FillListView reads: a table id or one of the fixed values above.
void TOxaDBListOpenDialog::FillTypeBox() {
  m_filling = true;
  m_type->clear();
  m_type->addItem(QStringLiteral("Alle lister"), kAllLists);
  m_type->addItem(QStringLiteral("Kjende listetypar"), kKnownTypes);
  m_type->addItem(QStringLiteral("-----------"), kSeparator);
  m_type->addItem(QStringLiteral("Multiliste"), kMultiType);
  m_type->setCurrentIndex(0);
  m_knownTableIDs.clear();
  auto model = m_controller->GetMetaData();
  for (int i = 0; model && i < model->TableCount(); ++i) {
    TOxaMetaData_Table* table = model->GetTable(i);
    // Tables of another type than 0 get no entry and do not count as known.
    if (table->GetTableType() != 0) continue;
    m_type->addItem(table->DISPLAY_NAVN(), table->TABELL_ID());
    m_knownTableIDs << table->TABELL_ID();
  }
  m_filling = false;
}

void TOxaDBListOpenDialog::SetDirId(int directoryID) {
  if (!m_active) return;
  m_dirID = directoryID;
  m_dirShown = true;
  RebuildLookIn(directoryID);
}

// Builds the path by walking from the catalogue to its parents and putting each one in front. For
// catalogue 12 under 5 under the top, the box holds 12, then 5 and 12, and at last "Lister", 5 and
// 12, with 12 current. For 0 the loop does not run and "Lister" stands alone.
void TOxaDBListOpenDialog::RebuildLookIn(int directoryID) {
  m_lookIn->clear();
  db::Query q(m_session);
  q.setSql(QStringLiteral("select namn, forelder_id from lister__katalog where katalog_id = :directory_id"));
  q.declareVariable(QStringLiteral("directory_id"), db::DataType::Integer);
  QList<int> seen;
  int id = directoryID;
  // Up to the top; a catalogue that is its own parent, or one met before, ends the walk too.
  while (id != 0 && !seen.contains(id)) {
    seen << id;
    q.setVariable(QStringLiteral("directory_id"), id);
    q.execute();
    if (q.eof()) break;  // no such catalogue (or not one the user may read): the walk ends quietly
    m_lookIn->insertItem(0, q.fieldAsString(0), id);
    const int parent = int(q.fieldAsInteger(1));
    if (parent == id) break;
    id = parent;
  }
  // Added after the walk however it ended, so the box has at least one entry and the index set
  // next is valid.
  m_lookIn->insertItem(0, QStringLiteral("Lister"), 0);
  m_lookIn->setCurrentIndex(m_lookIn->count() - 1);
  FillListView();
}

// SetListItem(nullptr) also empties the item's data and thereby drops the item's reference; the
// local pointer keeps the list alive until that call is over. Catalogue items give null and are
// passed over.
void TOxaDBListOpenDialog::ClearListView() {
  // The lists let go of their items first: an item's list may live on as the chosen one.
  for (int i = 0; i < m_view->topLevelItemCount(); ++i)
    if (auto list = ListOfItem(m_view->topLevelItem(i))) list->SetListItem(nullptr);
  m_view->clear();
}

// Reads the child catalogues first and then the lists; the type narrows the lists alone. A failure
// with the catalogues stops before the lists, while one among the lists keeps the rows made so far
// and still shows their count.
void TOxaDBListOpenDialog::FillListView() {
  ClearListView();
  if (!m_active || m_lookIn->currentIndex() < 0) return;
  const int directoryID = m_lookIn->currentData().toInt();
  TOxaImageListImages* images = m_controller->GetSmallTableImages();
  try {
    db::Query q(m_session);
    // The second condition keeps a catalogue that is its own parent from appearing inside itself.
    q.setSql(QStringLiteral("select katalog_id, namn from lister__katalog where forelder_id = :directory_id "
                            "and katalog_id <> forelder_id order by namn"));
    q.declareVariable(QStringLiteral("directory_id"), db::DataType::Integer);
    q.setVariable(QStringLiteral("directory_id"), directoryID);
    q.execute();
    for (; !q.eof(); q.next()) {
      auto* item = new QTreeWidgetItem(m_view, {q.fieldAsString(1)});
      // Marks the item as a catalogue. Its Qt::UserRole stays empty, so ListOfItem gives null for
      // it and a double click goes into it instead of choosing it.
      item->setData(0, OxaCatalogueItemRole, int(q.fieldAsInteger(0)));
      if (images && images->Count() > 0) item->setIcon(0, images->Icon(0));
    }
  } catch (const db::DbError& e) {
    showError(e.message());
    return;
  }
  QString sql = QStringLiteral(
      "select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
      "from lister__liste where katalog_id = :directory_id");
  // A table id of 17 adds " and tabell_id = 17", while -2 and -3 match no branch and add nothing.
  // The value is an int from the box's own data, so it can be joined to the text.
  const int type = m_type->currentData().toInt();
  if (type == kMultiType) sql += QStringLiteral(" and tabell_id is null ");
  else if (type == kKnownTypes) sql += QStringLiteral(" and (tabell_id = any(:known_tables) or tabell_id is null)");
  else if (type > 0) sql += QStringLiteral(" and tabell_id = ") + QString::number(type);
  // Rows with a snarvegtype are left out whatever type is chosen.
  sql += QStringLiteral(" and snarvegtype is null order by namn");
  try {
    db::Query q(m_session);
    q.setSql(sql);
    q.declareVariable(QStringLiteral("directory_id"), db::DataType::Integer);
    q.setVariable(QStringLiteral("directory_id"), directoryID);
    if (type == kKnownTypes) {
      // A model without tables of its own knows none: the list is empty, not a broken statement.
      q.declareVariable(QStringLiteral("known_tables"), db::DataType::IntegerArray);
      q.setVariable(QStringLiteral("known_tables"), m_knownTableIDs);
    }
    q.execute();
    for (; !q.eof(); q.next()) {
      IOxaDBListInternalPtr list = CreateDBList(m_session, m_controller);
      // While loading, the setters only store. Without this, each value just read would be written
      // back through lister__pakke and committed.
      list->SetLoading(true);
      list->SetId(int(q.fieldAsInteger(QStringLiteral("LISTE_ID"))));
      list->SetDirectoryId(int(q.fieldAsInteger(QStringLiteral("KATALOG_ID"))));
      list->SetName(q.fieldAsString(QStringLiteral("NAMN")));
      list->SetOwner(q.fieldAsString(QStringLiteral("USR")));
      list->SetGroupId(int(q.fieldAsInteger(QStringLiteral("GRUPPE_ID"))));
      list->SetMode(int(q.fieldAsInteger(QStringLiteral("MODUS"))));
      list->SetTableId(int(q.fieldAsInteger(QStringLiteral("TABELL_ID"))));
      list->SetQueryText(q.fieldAsString(QStringLiteral("SPORRING")));
      list->SetComment(q.fieldAsString(QStringLiteral("KOMMENTAR")));
      // Asks the database once for each list, with the id set above, so SetId has to come before
      // it.
      list->SetWriteable(
          TOxaListsPackage(m_session).CallBoolean(QStringLiteral("liste_skrivbar"), {list->GetListID()}));
      // Attached after the fields are set, so the item gets its texts at once. The view owns the
      // item, and the item's data keeps the list alive after the local pointer is gone.
      list->SetListItem(new QTreeWidgetItem(m_view));
      list->SetParentNode(nullptr);
      list->SetLoading(false);
    }
  } catch (const db::DbError& e) {
    showError(e.message());
  }
  // Counts catalogues and lists together.
  m_status->showMessage(QStringLiteral("%1 objekt").arg(m_view->topLevelItemCount()));
}

// Cuts the path below the chosen entry: with "Lister", 5 and 12, choosing index 1 removes 12 and
// shows the contents of 5.
void TOxaDBListOpenDialog::LookInChanged(int index) {
  if (index < 0) return;
  while (m_lookIn->count() > index + 1) m_lookIn->removeItem(m_lookIn->count() - 1);
  m_dirID = m_lookIn->itemData(index).toInt();
  FillListView();
}

// Goes one entry towards the top, from index 2 to 1; at index 0 it stays and reads the top again.
void TOxaDBListOpenDialog::Up() {
  const int index = std::max(0, m_lookIn->currentIndex() - 1);
  m_lookIn->setCurrentIndex(index);
  LookInChanged(index);
}

// Sets choice and name together, since MayClose accepts the choice only while the two agree. A
// click on a catalogue leaves both as they were.
void TOxaDBListOpenDialog::ItemClicked(QTreeWidgetItem* item) {
  if (auto list = ListOfItem(item)) {
    m_chosen = list;
    m_name->setText(list->GetName());
  }
}

void TOxaDBListOpenDialog::ItemDoubleClicked(QTreeWidgetItem* item) {
  if (!item) return;
  if (auto list = ListOfItem(item)) {
    m_chosen = list;
    m_name->setText(list->GetName());
    m_form->accept();
  } else if (item->data(0, OxaCatalogueItemRole).isValid()) {
    // The id is read before the call, which clears the view and deletes this very item.
    SetDirId(item->data(0, OxaCatalogueItemRole).toInt());
  }
}

// A choice whose name still stands in the box is accepted at once. Otherwise the typed name is
// looked up among the lists now in the view, with exact comparison and the first match taken, so
// the shown catalogue and type limit what can be found. With no choice and an empty box the form
// just stays open, without a message.
bool TOxaDBListOpenDialog::MayClose() {
  if (!m_chosen) {
    if (m_name->text().isEmpty()) return false;
  } else if (m_chosen->GetName() == m_name->text()) {
    return true;
  }
  for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
    auto list = ListOfItem(m_view->topLevelItem(i));
    if (list && list->GetName() == m_name->text()) {
      // Held before SetDirId clears the view and with it the item's own reference to the list.
      m_chosen = list;
      // The dialog shows where the list lies, as it does for a list picked in the view.
      SetDirId(list->GetDirectoryId());
      return true;
    }
  }
  showError(QStringLiteral("Ukjend liste"));
  return false;
}

// The QPointer turns null when the dialog is destroyed, so this test also covers a dialog that has
// gone.
void TOxaListOpenDialogAction::SetListDialogTableId(int tableID) {
  if (m_dialog) m_dialog->SetTableId(tableID);
}

void TOxaListOpenDialogAction::ExecuteTarget(QObject*) {
  if (!m_dialog) return;
  // Null, from a cancelled or inactive dialog, opens nothing.
  if (IOxaDBListInternalPtr list = m_dialog->Execute()) ShowListWindow(m_dialog->GetMetaController(), list);
}

// Tries to activate once more, since the session may have connected after it was set. The earlier
// choice and name are cleared, so an old list cannot be answered again; a catalogue already shown
// stays as the user left it.
IOxaDBListInternalPtr TOxaDBListOpenDialog::Execute() {
  if (!m_active) SetActive(true);
  if (!m_active) return nullptr;
  if (!m_dirShown) SetDirId(m_dirID);
  m_chosen.reset();
  m_name->clear();
  if (ExecModalDialog(*m_form) != QDialog::Accepted) return nullptr;
  return m_chosen;
}

}  // namespace oxa
