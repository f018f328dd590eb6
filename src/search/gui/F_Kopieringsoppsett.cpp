/*
 * Lets the user tick which fields of a type's tables a copy set-up includes, stores the choice as
 * XML in a database row, and offers the set-ups in a combo box. In the editor the current row
 * drives everything: moving to it reads the set-up, fills the memo and ticks the tree, while
 * saving goes the other way from tree to set-up to XML to row. The flag m_updatingTree separates
 * ticks set by code from the user's, and m_modified records ticks still to be saved. The picker
 * holds the row duplicators, which read rows with the chosen set-up and write them back later.
 */
#include "F_Kopieringsoppsett_Imp.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "widgets/DataSetModel.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// Tree items hold bare pointers to the metadata under these roles, so the metadata must outlive
// the tree. A field node carries both roles and a table node only the table, which is why a null
// FieldOf marks a table node.
constexpr int kTableRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;
const QString kSetupSql = QStringLiteral(
    "select t1.* from kopi_oppsett__oppsett t1 where type_id=:type_id order by t1.kopi_oppsett_id");

}  // namespace

// ---- The tree ----------------------------------------------------------------------------------------

TOxaKopieringsoppsett_TreeList::TOxaKopieringsoppsett_TreeList(QTreeWidget* tree,
                                                               std::shared_ptr<IOxaDBServices> services)
    : m_tree(tree), m_services(std::move(services)) {
  OXA_ASSERT(tree);
}

// Gives null for a null item and also for an item without the role, since an unset variant
// converts to a null pointer.
TOxaMetaData_Table* TOxaKopieringsoppsett_TreeList::TableOf(QTreeWidgetItem* item) {
  return item ? static_cast<TOxaMetaData_Table*>(item->data(0, kTableRole).value<void*>()) : nullptr;
}
TOxaMetaData_Field* TOxaKopieringsoppsett_TreeList::FieldOf(QTreeWidgetItem* item) {
  return item ? static_cast<TOxaMetaData_Field*>(item->data(0, kFieldRole).value<void*>()) : nullptr;
}
// The check box sits in column 1, while the name and the metadata pointers sit in column 0.
bool TOxaKopieringsoppsett_TreeList::IsTicked(QTreeWidgetItem* item) { return item->checkState(1) == Qt::Checked; }
void TOxaKopieringsoppsett_TreeList::SetTicked(QTreeWidgetItem* item, bool ticked) {
  item->setCheckState(1, ticked ? Qt::Checked : Qt::Unchecked);
}

// Builds either two levels, tables with their fields below, or a flat list of fields when the type
// asks for that. No check state is set here, so ShowSetup has to run afterwards to give the nodes
// their boxes.
void TOxaKopieringsoppsett_TreeList::BuildFromType(TOxaKopieringsoppsettType& type) {
  m_type = &type;
  m_tree->setUpdatesEnabled(false);
  m_tree->clear();
  TOxaKopieringsoppsett_Tabeller& tables = type.Tabeller();
  for (int i = 0; i < tables.Antall(); ++i) {
    TOxaKopieringsoppsett_Tabell* entry = tables.Tabell(i);
    QTreeWidgetItem* tableNode = nullptr;
    if (!type.VisUtflatet()) {
      tableNode = new QTreeWidgetItem(m_tree, QStringList{entry->Table()->DISPLAY_NAVN()});
      tableNode->setData(0, kTableRole, QVariant::fromValue<void*>(entry->Table()));
      tableNode->setFlags(tableNode->flags() | Qt::ItemIsUserCheckable);
      tableNode->setBackground(0, m_tree->palette().button());
    }
    for (int j = 0; j < entry->Felter().Antall(); ++j) {
      TOxaMetaData_Field* field = entry->Felter().Felt(j)->Field();
      auto* node = tableNode ? new QTreeWidgetItem(tableNode, QStringList{field->GetDisplayName()})
                             : new QTreeWidgetItem(m_tree, QStringList{field->GetDisplayName()});
      node->setData(0, kFieldRole, QVariant::fromValue<void*>(field));
      // The field node carries its table as well, because in the flat form it has no parent node
      // to take it from.
      node->setData(0, kTableRole, QVariant::fromValue<void*>(entry->Table()));
      node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    }
  }
  m_tree->expandAll();
  m_tree->resizeColumnToContents(0);
  m_tree->setUpdatesEnabled(true);
}

// Walks the whole tree from top to bottom, so the flat and the two-level form give the same
// sequence of fields.
QList<QTreeWidgetItem*> TOxaKopieringsoppsett_TreeList::FieldNodes() const {
  QList<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if (FieldOf(*it)) nodes << *it;
  return nodes;
}

// Each tick set here raises itemChanged, so the caller must hold its updating flag during the
// call, or the changes would be taken for the user's.
void TOxaKopieringsoppsett_TreeList::ShowSetup(TOxaKopieringsoppsett& setup) {
  m_tree->setUpdatesEnabled(false);
  for (QTreeWidgetItem* node : FieldNodes()) {
    TOxaKopieringsoppsett_Tabell* entry = setup.Tabeller().FinnTabell(TableOf(node));
    // A table the set-up does not list gives a null entry, and its fields are then unticked.
    SetTicked(node, entry && entry->Felter().Finn(FieldOf(node)));
  }
  // A table node shows whether all its fields are ticked.
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = m_tree->topLevelItem(i);
    // Top-level field nodes of the flat form got their tick above. A table without fields is
    // unticked here, because the loop below starts from true and would tick it.
    if (FieldOf(top) || top->childCount() == 0) {
      if (!FieldOf(top)) SetTicked(top, false);
      continue;
    }
    bool all = true;
    for (int j = 0; j < top->childCount(); ++j) all = all && IsTicked(top->child(j));
    // With three fields of which two are ticked, the table node is unticked; it needs all three.
    SetTicked(top, all);
  }
  m_tree->setUpdatesEnabled(true);
}

// Reads the whole tree into a scratch set-up first and empties the target only afterwards. Only
// field nodes count; the box of a table node is not read.
void TOxaKopieringsoppsett_TreeList::SaveToSetup(TOxaKopieringsoppsett& setup) {
  TOxaKopieringsoppsett scratch(setup.MetaController(), setup.DBServices());
  for (QTreeWidgetItem* node : FieldNodes()) {
    const Qt::CheckState state = node->checkState(1);
    OXA_ASSERT(state == Qt::Checked || state == Qt::Unchecked);
    TOxaMetaData_Table* table = TableOf(node);
    TOxaKopieringsoppsett_Tabell* entry = scratch.Tabeller().FinnTabell(table);
    // The table is entered even when the field is not ticked, so the scratch set-up keeps the
    // tables in tree order, whichever of their fields is ticked first.
    if (!entry) entry = scratch.Tabeller().LeggTilTabell(table);
    if (state == Qt::Checked) entry->Felter().LeggTil(entry, FieldOf(node));
  }
  setup.Nullstill();
  for (int i = 0; i < scratch.Tabeller().Antall(); ++i) {
    TOxaKopieringsoppsett_Tabell* from = scratch.Tabeller().Tabell(i);
    // If table A has two ticked fields and table B none, the scratch set-up holds both tables but
    // the target gets only A.
    if (from->Felter().Antall() == 0) continue;
    TOxaKopieringsoppsett_Tabell* to = setup.Tabeller().LeggTilTabell(from->Table());
    // The field entries are made anew with the target's table as their owner, because those in
    // scratch are gone when this method returns.
    for (int j = 0; j < from->Felter().Antall(); ++j) to->Felter().LeggTil(to, from->Felter().Felt(j)->Field());
  }
}

// ---- The editor ----------------------------------------------------------------------------------------

TfrmKopiOppsett::TfrmKopiOppsett(QWidget* owner, int setupIDToShow, std::shared_ptr<IOxaDBServices> services,
                                 TOXA_MetaController* metaController, int typeID)
    : QDialog(owner), m_typeID(typeID), m_metaController(metaController) {
  OXA_ASSERT(metaController);
  OXA_ASSERT(services);
  // Saving commits: on a connection of the editor's own, no pending edit of the caller's goes with it.
  m_services = services->CloneConnection();
  db::Session* session = MustGetDBSession(m_services.get());
  setWindowTitle(QStringLiteral("Kopieringsoppsett"));
  setObjectName(QStringLiteral("frmKopiOppsett"));
  resize(720, 480);

  m_data = new db::DataSet(session, this);
  m_data->setObjectName(QStringLiteral("KopiOppsett"));
  m_data->setSql(kSetupSql);
  m_data->setVariable(QStringLiteral("type_id"), typeID);
  m_data->setSequenceField(QStringLiteral("KOPI_OPPSETT_ID"), QStringLiteral("OXA_METADATA.KOPI_OPPSETT__OPPSETT_SEQ"));
  // The query selects by type, so a new row must carry the type id to turn up in this list when it
  // is read again.
  m_data->hooks().onNewRecord = [this](db::DataSet& ds) {
    ds.fieldByName(QStringLiteral("TYPE_ID")).setValue(m_typeID);
  };

  // Left: navigator, buttons, the set-ups and the stored text.
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  auto* navigator = new QHBoxLayout;
  const QList<QPair<QString, QString>> navigation{
      {QStringLiteral("First"), QStringLiteral("|<")}, {QStringLiteral("Prior"), QStringLiteral("<")},
      {QStringLiteral("Next"), QStringLiteral(">")},   {QStringLiteral("Last"), QStringLiteral(">|")},
      {QStringLiteral("Insert"), QStringLiteral("+")}, {QStringLiteral("Delete"), QStringLiteral("-")},
      {QStringLiteral("Post"), QStringLiteral("✓")},   {QStringLiteral("Cancel"), QStringLiteral("✗")},
      {QStringLiteral("Refresh"), QStringLiteral("↻")}};
  // The object names serve twice: the click handler chooses its action by them, and
  // NavigatorButton finds the buttons by them. The texts can change freely, the names cannot.
  for (const auto& [name, text] : navigation) {
    auto* button = new QPushButton(text, left);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in another widget
    // could then press one of them.
    button->setAutoDefault(false);
    button->setMaximumWidth(32);
    navigator->addWidget(button);
    // The name is copied into the lambda under its own name, since the loop's binding is gone by
    // the time of the click.
    connect(button, &QPushButton::clicked, this, [this, name = name] {
      RunHandled([&] {
        if (name == QLatin1String("First")) m_data->first();
        else if (name == QLatin1String("Prior")) m_data->prior();
        else if (name == QLatin1String("Next")) m_data->next();
        else if (name == QLatin1String("Last")) m_data->last();
        else if (name == QLatin1String("Insert")) m_data->insert();
        else if (name == QLatin1String("Delete")) {
          // No returns false and leaves the row; Cancel throws EAbort, which ends the handler
          // before the delete.
          if (ConfirmYesNoCancel(QStringLiteral("Slette oppsettet?"))) m_data->deleteRecord();
        } else if (name == QLatin1String("Post")) m_data->post();
        else if (name == QLatin1String("Cancel")) m_data->cancel();
        else if (name == QLatin1String("Refresh")) m_data->refresh();
      });
    });
  }
  navigator->addStretch();
  leftLayout->addLayout(navigator);
  auto* buttons = new QHBoxLayout;
  m_saveButton = new QPushButton(QStringLiteral("Lagre oppsett"), left);
  m_saveButton->setAutoDefault(false);
  connect(m_saveButton, &QPushButton::clicked, this, [this] { SaveSetup(); });
  auto* showButton = new QPushButton(QStringLiteral("Vis oppsett i tre"), left);
  showButton->setVisible(false);
  connect(showButton, &QPushButton::clicked, this, [this] { RunHandled([this] { ShowCurrentSetup(); }); });
  auto* useButton = new QPushButton(QStringLiteral("Bruk oppsett"), left);
  useButton->setToolTip(QStringLiteral(
      "Lagrer ikke gjeldende oppsett til databasen, men husker innstillingene/endringene inntil applikasjonen lukkes"));
  useButton->setVisible(false);
  connect(useButton, &QPushButton::clicked, this, [this] { RunHandled([this] { UseSetup(); }); });
  buttons->addWidget(m_saveButton);
  buttons->addWidget(showButton);
  buttons->addWidget(useButton);
  buttons->addStretch();
  leftLayout->addLayout(buttons);

  m_model = new widgets::DataSetModel(m_data, this);
  m_grid = new QTableView(left);
  m_grid->setModel(m_model);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->verticalHeader()->hide();
  leftLayout->addWidget(m_grid, 3);
  // The model reports errors by signal. Throwing the message inside RunHandled gives it the same
  // treatment as an exception from the editor's own actions.
  connect(m_model, &widgets::DataSetModel::errorOccurred, this,
          [this](const QString& message) { RunHandled([&] { throw Exception(message); }); });
  // Grid and data set follow each other: this moves the record to the chosen row, and
  // ShowCurrentSetup moves the grid to the record. Comparing the row with recNo on both sides
  // keeps the two from calling each other without end.
  connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
    if (index.isValid() && index.row() != m_data->recNo()) RunHandled([&] { m_data->setRecNo(index.row()); });
  });
  m_memo = new QPlainTextEdit(left);
  m_memo->setReadOnly(true);
  leftLayout->addWidget(m_memo, 1);

  // Right: the tree of the type's tables and fields.
  m_tree = new QTreeWidget(this);
  m_tree->setColumnCount(2);
  m_tree->setHeaderLabels({QStringLiteral("Felt"), QStringLiteral("Inkludér")});
  m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // The signal also comes for changes made by code, which ItemChanged tells apart by
  // m_updatingTree.
  connect(m_tree, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { RunHandled([&] { ItemChanged(item, column); }); });

  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(m_tree);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  m_treeList = std::make_unique<TOxaKopieringsoppsett_TreeList>(m_tree, m_services);
  m_type = std::make_unique<TOxaKopieringsoppsettType>(metaController);
  m_setup = std::make_unique<TOxaKopieringsoppsett>(metaController, m_services);
  // Must come before BuildFromType, which walks the tables read here.
  m_type->LesFraID(typeID);

  m_updatingTree = true;
  m_treeList->BuildFromType(*m_type);
  m_updatingTree = false;
  // Connected only now, because ShowCurrentSetup asserts the set-up and the tree list and ticks
  // the nodes built above. The data set opens after this, so that signals it raises on opening
  // find everything in place.
  connect(m_data, &db::DataSet::currentChanged, this, [this] { RunHandled([this] { ShowCurrentSetup(); }); });
  connect(m_data, &db::DataSet::reset, this, [this] { RunHandled([this] { ShowCurrentSetup(); }); });
  m_data->open();
  for (const char* readOnly : {"KOPI_OPPSETT_ID", "TYPE_ID"})
    if (db::Field* f = m_data->findField(QString::fromLatin1(readOnly))) f->setReadOnly(true);
  if (db::Field* f = m_data->findField(QStringLiteral("KOPI_OPPSETT_ID"))) f->setDisplayLabel(QStringLiteral("ID"));
  if (db::Field* f = m_data->findField(QStringLiteral("NAVN"))) f->setDisplayLabel(QStringLiteral("Navn"));
  if (db::Field* f = m_data->findField(QStringLiteral("BESKRIVELSE")))
    f->setDisplayLabel(QStringLiteral("Beskrivelse"));
  // The type id is the same in each row selected, and the content is shown in the memo, so neither
  // needs a grid column.
  for (const char* hidden : {"TYPE_ID", "KOPI_OPPSETT_INNHOLD"})
    if (db::Field* f = m_data->findField(QString::fromLatin1(hidden))) f->setVisible(false);
  // The model was made before the data set was open; it is handed the data set again once labels
  // and visibility are in place.
  m_model->setDataSet(m_data);
  // An id of 0 stands for no chosen set-up and leaves the record where opening put it.
  if (setupIDToShow > 0) m_data->locate(QStringLiteral("KOPI_OPPSETT_ID"), setupIDToShow);
  // Called directly so that the tree and the memo match the current row even if no signal has
  // come.
  ShowCurrentSetup();
}

TfrmKopiOppsett::~TfrmKopiOppsett() {
  // The data set goes before the connection it reads through.
  delete m_model;
  // Left to its parent, it would be deleted in the base class destructor, when m_services and the
  // other members are already gone.
  delete m_data;
}

// Searches the child widgets at all depths and gives null for an unknown name.
QPushButton* TfrmKopiOppsett::NavigatorButton(const QString& name) const { return findChild<QPushButton*>(name); }

// Brings the set-up, the memo, the grid and the tree into line with the current record, in that
// order. The tree comes last because it is ticked from the set-up read here.
void TfrmKopiOppsett::ShowCurrentSetup() {
  OXA_ASSERT(m_setup && m_treeList);
  // An empty data set or a row still being inserted gives an empty set-up, so the tree starts
  // without ticks.
  if (m_data->active() && !m_data->isEmpty() && m_data->state() != db::DataSetState::Insert)
    m_setup->LesFraDataset(*m_data);
  else m_setup->Nullstill();
  m_memo->setPlainText(m_data->active() && !m_data->isEmpty()
                           ? m_data->fieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD")).asString()
                           : QString());
  // A negative recNo has no grid row to go to. Skipping the row that is already current avoids a
  // needless round through currentRowChanged.
  if (m_data->recNo() >= 0 && m_grid->currentIndex().row() != m_data->recNo())
    m_grid->setCurrentIndex(m_model->index(m_data->recNo(), 0));
  m_updatingTree = true;
  m_treeList->ShowSetup(*m_setup);
  m_updatingTree = false;
  // The tree now shows what was read from the row, so there are no ticks left to save.
  m_modified = false;
}

// Handles a tick made by the user. A field only marks the editor as modified, while a table node
// asks whether its fields should follow: Yes sets them all, No leaves them as they are, and Cancel
// takes the tick back.
void TfrmKopiOppsett::ItemChanged(QTreeWidgetItem* item, int column) {
  if (m_updatingTree || column != 1) return;
  OXA_ASSERT(item);
  if (TOxaKopieringsoppsett_TreeList::FieldOf(item)) {
    m_modified = true;
    return;
  }
  const Qt::CheckState state = item->checkState(1);
  if (state == Qt::PartiallyChecked) return;
  const bool ticked = state == Qt::Checked;
  bool all = false;
  try {
    all = ConfirmYesNoCancel(ticked
                                 ? QStringLiteral("Ønsker du å markere alle felter for denne tabellen?")
                                 : QStringLiteral("Ønsker du å fjerne markeringen på alle felter for denne tabellen?"));
  } catch (const EAbort&) {
    // Cancel: the table node goes back to what it showed.
    m_updatingTree = true;
    // The box has just changed between two states, so the opposite of the new one is the old one.
    // Without the flag this change would come back here and ask the opposite question.
    TOxaKopieringsoppsett_TreeList::SetTicked(item, !ticked);
    m_updatingTree = false;
    // Passed on so that RunHandled around the signal handler ends the action as a cancelled one.
    throw;
  }
  // With No, only the table's own box has changed. That box is not saved, so m_modified stays as
  // it was.
  if (!all) return;
  m_modified = true;
  m_updatingTree = true;
  for (int i = 0; i < item->childCount(); ++i) TOxaKopieringsoppsett_TreeList::SetTicked(item->child(i), ticked);
  m_updatingTree = false;
}

// Runs as one handled action, so an exception at any step makes the result false, which done
// relies on to keep the window open.
bool TfrmKopiOppsett::SaveSetup() {
  return RunHandled([this] {
    OXA_ASSERT(m_setup && m_treeList);
    if (!m_data->active() || m_data->isEmpty())
      throw Exception(QStringLiteral("Det finst ikkje noko oppsett å lagre. Legg til eit oppsett først."));
    // The set-up must be refreshed from the tree first, since the XML is made from the set-up and
    // not from the nodes.
    m_treeList->SaveToSetup(*m_setup);
    const QString xml = m_setup->HentXML();
    try {
      // A row already being inserted or edited can take the value as it is; only a row at rest has
      // to be put into edit first.
      if (m_data->state() == db::DataSetState::Browse) m_data->edit();
      m_data->fieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD")).setValue(xml);
      m_data->post();
      // Comes after post, so that the commit includes the row just written.
      m_services->Commit();
    } catch (const std::exception& e) {
      // The ticks in the tree stay as the user left them, still to be saved.
      if (m_data->state() != db::DataSetState::Browse) m_data->cancel();
      // Set after the cancel, so that the changes count as unsaved whatever the steps before did
      // to the flag.
      m_modified = true;
      // Thrown anew with a heading, so that RunHandled reports it and SaveSetup returns false.
      throw Exception(QStringLiteral("Oppsettet ble ikke lagret:\n") + QString::fromUtf8(e.what()));
    }
    m_modified = false;
    // The memo is filled directly with the text just stored, and only once the commit has gone
    // through.
    m_memo->setPlainText(xml);
  });
}

void TfrmKopiOppsett::UseSetup() {
  m_treeList->SaveToSetup(*m_setup);
  // Cleared before done, which would otherwise ask whether to save the ticks.
  m_modified = false;
  done(QDialog::Accepted);
}

// Accepting, rejecting and closing the dialog all end here, so this is the one place that guards
// unsaved work. Ticks are settled first, then a row still being edited; if either step fails or is
// cancelled, the window stays open.
void TfrmKopiOppsett::done(int result) {
  if (m_modified) {
    bool save = false;
    try {
      save = ConfirmYesNoCancel(QStringLiteral("Lagre endringer foretatt på oppsettet?"));
    } catch (const EAbort&) {
      return;  // the window stays open
    }
    if (save && !SaveSetup()) return;  // nothing saved: the window stays open with the changes
    // Reached after No as well, and the ticks are then given up.
    m_modified = false;
  }
  // A row can be in edit or insert without a changed tick, for instance after Insert in the
  // navigator, so the question above does not cover it.
  if (m_data->state() != db::DataSetState::Browse) {
    if (!RunHandled([this] { m_data->checkBrowseMode(); })) return;
  }
  QDialog::done(result);
}

// ---- Routines and the picker ---------------------------------------------------------------------------

void ShowCopySetupEditor(int typeID, TOXA_MetaController* metaController, std::shared_ptr<IOxaDBServices> services,
                         int setupID) {
  // The dialog lives on the stack, so the editor and its cloned connection are gone when this
  // returns.
  TfrmKopiOppsett form(nullptr, setupID, std::move(services), metaController, typeID);
  ExecModalDialog(form);
}

// Keeps the choice by set-up id and not by position, since rows may have been added or deleted. If
// set-up 7 was chosen and has been deleted, findData gives -1 and nothing is selected.
void FillCopySetupComboBox(IOxaDBServices& services, int typeID, QComboBox* comboBox) {
  OXA_ASSERT(comboBox);
  // Read before the box is cleared, which would lose it.
  const int selected = comboBox->currentIndex() >= 0 ? comboBox->currentData().toInt() : 0;
  QList<TOxaKopieringsoppsettValg> choices;
  Oxa_FyllKopieringsoppsettListe(services, typeID, choices);
  // Clearing and refilling pass through other selections. Blocking the signals keeps listeners
  // from reacting to those, but also means that they are not told of the final one.
  const QSignalBlocker block(comboBox);
  comboBox->clear();
  for (const auto& [text, tag] : choices) comboBox->addItem(text, tag);
  comboBox->setCurrentIndex(selected >= 0 ? comboBox->findData(selected) : -1);
}

// The chosen id is read before the editor opens, and the list is filled again after it closes,
// when set-ups may have been added, renamed or deleted.
void EditCopySetups(int typeID, TOXA_MetaController* metaController, std::shared_ptr<IOxaDBServices> services,
                    TOxaKopieringsoppsett_RowDuplicators* rowDuplicators, QComboBox* comboBox) {
  OXA_ASSERT(metaController);
  OXA_ASSERT(services);
  OXA_ASSERT(comboBox);
  OXA_ASSERT(rowDuplicators);
  const int selected = comboBox->currentIndex() >= 0 ? comboBox->currentData().toInt() : 0;
  // The services are passed as a copy and not moved, because the next line still needs them.
  ShowCopySetupEditor(typeID, metaController, services, selected);
  FillCopySetupComboBox(*services, typeID, comboBox);
  // Needed even when the same id is still chosen, because its fields may have been changed in the
  // editor.
  rowDuplicators->ForgetSetup();
}

std::shared_ptr<IOxaKopieringsoppsett_Combobox> CreateKopieringsoppsettCombobox(
    const QString& typeName, QComboBox* comboBox, std::shared_ptr<IOxaDBServices> services) {
  return std::make_shared<TOxaKopieringsoppsett_Combobox>(typeName, comboBox, std::move(services));
}

// The type id is found first, since both the row duplicators and the combo box list are made for
// it. The combo box is not owned and must outlive the picker.
TOxaKopieringsoppsett_Combobox::TOxaKopieringsoppsett_Combobox(const QString& typeName, QComboBox* comboBox,
                                                               std::shared_ptr<IOxaDBServices> services)
    : m_services(std::move(services)), m_metaController(GlobalMetaController()), m_comboBox(comboBox) {
  OXA_ASSERT(m_services);
  OXA_ASSERT(comboBox);
  m_typeID = Oxa_FinnKopieringsoppsettType(*m_services, typeName, true);
  m_rowDuplicators = std::make_unique<TOxaKopieringsoppsett_RowDuplicators>(m_typeID, m_services, m_metaController);
  FillCopySetupComboBox(*m_services, m_typeID, m_comboBox);
}

TOxaKopieringsoppsett_Combobox::~TOxaKopieringsoppsett_Combobox() = default;

// Gives 0 when nothing is selected. Callers count only ids above 0 as a set-up, so an entry with
// the tag 0 also means none.
int TOxaKopieringsoppsett_Combobox::SelectedSetupID() const {
  return m_comboBox->currentIndex() >= 0 ? m_comboBox->currentData().toInt() : 0;
}

bool TOxaKopieringsoppsett_Combobox::HasSelectedSetup() { return SelectedSetupID() > 0; }

void TOxaKopieringsoppsett_Combobox::EditSetups() {
  EditCopySetups(m_typeID, m_metaController, m_services, m_rowDuplicators.get(), m_comboBox);
}

void TOxaKopieringsoppsett_Combobox::AddDataset(const QString& tableNameOrAlias, bool readAllRows, bool editCurrentRow,
                                                db::DataSet* dataSet) {
  OXA_ASSERT(m_rowDuplicators);
  m_rowDuplicators->AddDataset(tableNameOrAlias, readAllRows, editCurrentRow, dataSet);
}

void TOxaKopieringsoppsett_Combobox::ReadRows() {
  OXA_ASSERT(m_rowDuplicators);
  const int id = SelectedSetupID();
  // With no set-up chosen the duplicators are not called at all, so whatever they hold stays as it
  // is.
  if (id > 0) m_rowDuplicators->ReadRows(id);
}

// Does not look at the combo box: the rows come from the last read, even if another set-up has
// been chosen since.
void TOxaKopieringsoppsett_Combobox::WriteToDatasets() {
  OXA_ASSERT(m_rowDuplicators);
  m_rowDuplicators->WriteToDatasets();
}

}  // namespace oxa
