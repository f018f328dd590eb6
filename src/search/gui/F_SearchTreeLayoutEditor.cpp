/*
 * Lets a user design the search trees of one table: the full tree of its fields stands on the
 * left, the designed tree in the middle, and the stored layouts are rows in a grid above.
 * InitEditor must run before any command, since it sets the model, the table and the inspectors
 * and opens the layout rows. A layout travels as XML from the current row to the memo and from
 * there into the designed tree; WriteAsXML takes it back from the tree to the row and the memo.
 * Both trees build on the same root node, and three flags keep the memo, the row and the tree from
 * answering each other's changes in a circle.
 */
#include "F_SearchTreeLayoutEditor.h"
#include "OXA_MDIChildren.h"

#include "F_NyObjektRedigering.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_QuerySystem.h"
#include "OXA_SearchTreeLayout.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"
#include "widgets/PropertyGrid.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

using widgets::PropertyGrid;
using widgets::PropertyGridRow;

namespace {

// The XML of a layout. Both storages that OpenLayoutList can choose are read through these same
// two column names.
const QString kContentField = QStringLiteral("SOEKE_OPPSETT_INNHOLD");
const QString kKeyField = QStringLiteral("SOEKE_OPPSETT_ID");

// The strip that takes a dragged row to the top level of the designed tree.
class DropPanel final : public QLabel {
 public:
  using Accepts = std::function<bool(PropertyGrid* source)>;
  using Drop = std::function<void(PropertyGrid* source)>;
  // The two callbacks decide everything: accepts is asked on entering, on moving and again on
  // dropping, and drop runs only after the last yes.
  DropPanel(const QString& text, QWidget* parent, Accepts accepts, Drop drop)
      : QLabel(text, parent), m_accepts(std::move(accepts)), m_drop(std::move(drop)) {
    setAcceptDrops(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMinimumHeight(32);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { decide(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { decide(event); }
  void dropEvent(QDropEvent* event) override {
    PropertyGrid* source = PropertyGrid::dragSourceOf(event->mimeData());
    // Asked again at the drop itself, so that drop is never called with a source the panel
    // refuses.
    if (!m_accepts(source)) {
      event->ignore();
      return;
    }
    event->acceptProposedAction();
    m_drop(source);
  }

 private:
  // Answers enter and move events alike. An ignored event tells Qt that the drop is not possible
  // here, which also shows in the cursor.
  void decide(QDropEvent* event) {
    if (m_accepts(PropertyGrid::dragSourceOf(event->mimeData()))) event->acceptProposedAction();
    else event->ignore();
  }
  Accepts m_accepts;
  Drop m_drop;
};

// Climbs from the row's parent to the top. A row does not lie below itself, so callers test for
// equality separately; a null row lies below nothing. With A holding B and B holding C, C lies
// below A, but A does not lie below C.
bool LiesBelow(PropertyGridRow* row, PropertyGridRow* ancestor) {
  for (PropertyGridRow* r = row ? row->parentRow() : nullptr; r; r = r->parentRow())
    if (r == ancestor) return true;
  return false;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {}) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

}  // namespace

// ---- Construction --------------------------------------------------------------------------------

TfrmSearchTreeLayoutEditor::TfrmSearchTreeLayoutEditor(QWidget* owner) : QWidget(owner) {
  // As a window of its own the editor frees itself when closed. EditSearchTreeLayout switches this
  // off, because there the dialog owns the editor.
  setAttribute(Qt::WA_DeleteOnClose);
  BuildForm();
  // These inspectors have no database services yet. They give both trees an inspector from the
  // start, and InitEditor replaces them with ones that have the model's services.
  auto source = std::make_shared<TOxaQueryInspector>();
  source->SetInspector(dxSourceInspector);
  m_sourceInspector = source;
  auto design = std::make_shared<TOxaQueryInspector>();
  design->SetInspector(dxDestInspector);
  m_designInspector = design;
}

// The grid and the navigator are child widgets and outlive this body, so they let go of the data
// set before it is deleted. Deleting it here also takes it out of the children that Qt destroys
// afterwards.
TfrmSearchTreeLayoutEditor::~TfrmSearchTreeLayoutEditor() {
  dxDBGrid1->setDataSet(nullptr);
  DBNavigator1->setDataSet(nullptr);
  delete m_layouts;
  m_layouts = nullptr;
}

void TfrmSearchTreeLayoutEditor::BuildForm() {
  setObjectName(QStringLiteral("frmSearchTreeLayoutEditor"));
  setWindowTitle(QStringLiteral("Søketrelayout"));
  resize(977, 567);
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(2);

  // Top: the navigator and the two hidden trace buttons, the layout rows below them.
  auto* top = new QWidget(this);
  top->setFixedHeight(145);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 0);
  auto* strip = new QHBoxLayout;
  DBNavigator1 = new widgets::DataNavigator(top);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setRunner([](const std::function<void()>& command) { RunHandled(command); });
  // Only Ok confirms; Cancel, Escape or closing the box keeps the row.
  DBNavigator1->setConfirmDelete([] {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), QStringLiteral("Slette posten?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return ExecModalDialog(box) == QMessageBox::Ok;
  });
  strip->addWidget(DBNavigator1);
  btnVisSQL1 = Button(top, QStringLiteral("btnVisSQL1"), QStringLiteral("Fullt søketre: Vis SQL i debugwindow"));
  btnVisSQL1->setVisible(false);
  btnVisSQL2 = Button(top, QStringLiteral("btnVisSQL2"), QStringLiteral("Designet søketre: Vis SQL i debugwindow"));
  btnVisSQL2->setVisible(false);
  strip->addWidget(btnVisSQL1);
  strip->addWidget(btnVisSQL2);
  strip->addStretch();
  topLayout->addLayout(strip);
  dxDBGrid1 = new widgets::DataGrid(top);
  dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
  dxDBGrid1->setMultiSelect(false);
  dxDBGrid1->setEditable(true);
  // The grid reports a refused write as a signal. Throwing it as an exception inside RunHandled
  // sends it the same way as an error from any of the commands.
  connect(dxDBGrid1, &widgets::DataGrid::writeRefused, this,
          [](const QString& message) { RunHandled([&] { throw Exception(message); }); });
  topLayout->addWidget(dxDBGrid1, 1);
  formLayout->addWidget(top);

  // Below: the full tree, the commands above the designed tree, and the memo.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  dxSourceInspector = new PropertyGrid(splitter);
  dxSourceInspector->setObjectName(QStringLiteral("dxSourceInspector"));
  dxSourceInspector->setAutomaticDrag(true);
  splitter->addWidget(dxSourceInspector);

  auto* middle = new QWidget(splitter);
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(8, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  btnLoadFromXML = Button(middle, QStringLiteral("btnLoadFromXML"), QStringLiteral("LoadFromXML"));
  btnWriteAsXML = Button(middle, QStringLiteral("btnWriteAsXML"), QStringLiteral("WriteAsXML"));
  btnWriteAsXML->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnAddTopLevelNode = Button(middle, QStringLiteral("btnAddTopLevelNode"), QStringLiteral("Ny toppnivå-gruppe"));
  btnAddSubGroupNode = Button(middle, QStringLiteral("btnAddSubGroupNode"), QStringLiteral("Ny undergruppe"),
                              QStringLiteral("Legger til en ny undergruppe til gjeldende node"));
  btnRenameNode = Button(middle, QStringLiteral("btnRenameNode"), QStringLiteral("Endre navn på node"),
                         QStringLiteral("Endre navn på gjeldende node"));
  for (QPushButton* b : {btnLoadFromXML, btnWriteAsXML, btnAddTopLevelNode, btnAddSubGroupNode, btnRenameNode})
    buttons->addWidget(b);
  buttons->addStretch();
  middleLayout->addLayout(buttons);
  // Takes rows from the full tree only. The lambdas read dxSourceInspector when they are called,
  // not when they are made, and a drag without a source grid is refused by the same comparison.
  pnlAddRootLevelField = new DropPanel(
      QStringLiteral("Dropp her for å legge til rad/felt på toppnivå"), middle,
      [this](PropertyGrid* source) { return source == dxSourceInspector; },
      [this](PropertyGrid* source) { RunHandled([&] { pnlAddRootLevelFieldDragDrop(source); }); });
  pnlAddRootLevelField->setObjectName(QStringLiteral("pnlAddRootLevelField"));
  middleLayout->addWidget(pnlAddRootLevelField);
  dxDestInspector = new PropertyGrid(middle);
  dxDestInspector->setObjectName(QStringLiteral("dxDestInspector"));
  dxDestInspector->setAutomaticDrag(true);
  // The first handler only answers whether a drop is allowed at the target, while the second
  // changes the tree. The second repeats the checks and does not rely on the first having been
  // asked.
  dxDestInspector->setDropHandlers([this](PropertyGrid* source,
                                          PropertyGridRow* target) { return dxDestInspectorDragOver(source, target); },
                                   [this](PropertyGrid* source, PropertyGridRow* target) {
                                     RunHandled([&] { dxDestInspectorDragDrop(source, target); });
                                   });
  middleLayout->addWidget(dxDestInspector, 1);
  splitter->addWidget(middle);

  auto* memoSide = new QWidget(splitter);
  auto* memoLayout = new QVBoxLayout(memoSide);
  memoLayout->setContentsMargins(0, 30, 0, 0);
  Memo1 = new QPlainTextEdit(memoSide);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoLayout->addWidget(Memo1);
  splitter->addWidget(memoSide);
  splitter->setSizes({185, 480, 300});
  formLayout->addWidget(splitter, 1);

  connect(btnAddTopLevelNode, &QPushButton::clicked, this,
          [this] { RunHandled([this] { btnAddTopLevelNodeClick(); }); });
  connect(btnAddSubGroupNode, &QPushButton::clicked, this,
          [this] { RunHandled([this] { btnAddSubGroupNodeClick(); }); });
  connect(btnRenameNode, &QPushButton::clicked, this, [this] { RunHandled([this] { btnRenameNodeClick(); }); });
  connect(btnLoadFromXML, &QPushButton::clicked, this, [this] { RunHandled([this] { btnLoadFromXMLClick(); }); });
  connect(btnWriteAsXML, &QPushButton::clicked, this, [this] { RunHandled([this] { btnWriteAsXMLClick(); }); });
  connect(btnVisSQL1, &QPushButton::clicked, this, [this] { RunHandled([this] { btnVisSQL1Click(); }); });
  connect(btnVisSQL2, &QPushButton::clicked, this, [this] { RunHandled([this] { btnVisSQL2Click(); }); });
  // setPlainText emits textChanged just as typing does. Without the flag, merely showing a row's
  // text would go through MemoEdited and put the data set into edit state.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_showingMemo) RunHandled([this] { MemoEdited(); });
  });
}

// ---- Opening ---------------------------------------------------------------------------------------

void TfrmSearchTreeLayoutEditor::InitEditor(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table,
                                            bool searchLayouts) {
  // All three are needed further on: the services open the layout rows and feed the pick lists,
  // and the table gives both the source tree and the filter of the rows.
  OXA_ASSERT(model);
  OXA_ASSERT(model->GetDBServices());
  OXA_ASSERT(table);
  m_model = model;
  m_table = table;
  // The rows of a designed tree offer the field's list, so that a preset value can be picked and
  // a stored one is shown as its text.
  auto source = std::make_shared<TOxaQueryInspector>(model->GetDBServices());
  source->SetInspector(dxSourceInspector);
  m_sourceInspector = source;
  auto design = std::make_shared<TOxaQueryInspector>(model->GetDBServices());
  design->SetInspector(dxDestInspector);
  m_designInspector = design;
  // Comes last, because it fills the source tree through the new source inspector and ends by
  // loading the current layout through the new design inspector.
  OpenLayoutList(searchLayouts);
}

// Builds the node tree that everything else refers to: the full layout shown on the left, the
// layouts read from and written to XML, and the SQL of both trees. It has to run before the first
// layout is loaded.
void TfrmSearchTreeLayoutEditor::SetupSourceTree(TOxaMetaData_Table* table) {
  IOxaTableNodePtr root = CreateRootTableNode(table);
  root->ExpandForeignKeys(nullptr, 5);
  m_rootNode = root;
  OXA_ASSERT(m_sourceInspector);
  // This layout ends with the method, so the inspector must take what it needs from it during the
  // call.
  TOxaSearchTreeLayout full(m_rootNode);
  m_sourceInspector->LoadFromSearchTreeLayout(&full);
}

void TfrmSearchTreeLayoutEditor::OpenLayoutList(bool searchLayouts) {
  OXA_ASSERT(m_table);
  m_searchLayouts = searchLayouts;
  SetupSourceTree(m_table);
  // The mode decides both where the rows live and which sequence numbers them, so the two choices
  // must stay paired. For a table with TABELL_ID 12 and searchLayouts true, the query becomes
  // SELECT t.SOEKE_OPPSETT_ID::text AS ROWID, t.* from OXA_METADATA.SKJEMA__SOEKE_OPPSETT t WHERE
  // TYPE_ID=12.
  const QString storage = searchLayouts ? QStringLiteral("OXA_METADATA.SKJEMA__SOEKE_OPPSETT")
                                        : QStringLiteral("OXA_METADATA.V_SKJEMA__INIT_OPPSETT__SOM_SO");
  const QString sequence = searchLayouts ? QStringLiteral("OXA_METADATA.SKJEMA__SOEKE_OPPSETT_SEQ")
                                         : QStringLiteral("OXA_METADATA.SKJEMA__INIT_OPPSETT_SEQ");
  // The key stands for the row id: a view has none of its own.
  const QString sql = QStringLiteral("SELECT t.SOEKE_OPPSETT_ID::text AS ROWID, t.* from ") + storage +
                      QStringLiteral(" t WHERE TYPE_ID=") + QString::number(m_table->TABELL_ID());
  db::DataSet* rows = nullptr;
  {
    // The wait object lives only in this block, so it is gone as soon as the query has opened or
    // failed.
    auto wait = TOxaWaitManager::CreateWait();
    rows = m_model->GetDBServices()->OpenDataSet(sql);
  }
  OXA_ASSERT(rows);
  // Qt's parent ownership covers the data set from here on, also if a later step throws; the
  // destructor normally deletes it earlier.
  rows->setParent(this);
  m_layouts = rows;
  rows->setSequenceField(kKeyField, sequence);
  rows->setKeyFields(kKeyField);
  // Changes are addressed to the same name the rows were read from, which is the view when
  // searchLayouts is false.
  rows->setUpdatingTable(storage);
  // Copied as a plain number, so that the hook holds neither the editor nor the table. The hook
  // gives a new row the TYPE_ID the query filters on; without it the row would be missing the next
  // time the list is opened.
  const int tableID = m_table->TABELL_ID();
  rows->hooks().onNewRecord = [tableID](db::DataSet& dataSet) {
    dataSet.fieldByName(QStringLiteral("TYPE_ID")).setAsInteger(tableID);
  };

  dxDBGrid1->setDataSet(rows);
  dxDBGrid1->beginUpdate();
  dxDBGrid1->clearColumns();
  const int id = dxDBGrid1->addColumn(widgets::GridColumnKind::Text, kKeyField);
  dxDBGrid1->setColumnCaption(id, QStringLiteral("ID"));
  dxDBGrid1->setColumnWidth(id, 60);
  const int name = dxDBGrid1->addColumn(widgets::GridColumnKind::Text, QStringLiteral("NAVN"));
  dxDBGrid1->setColumnCaption(name, QStringLiteral("Navn"));
  dxDBGrid1->setColumnWidth(name, 220);
  const int description = dxDBGrid1->addColumn(widgets::GridColumnKind::Memo, QStringLiteral("BESKRIVELSE"));
  dxDBGrid1->setColumnCaption(description, QStringLiteral("Beskrivelse"));
  dxDBGrid1->setColumnWidth(description, 400);
  dxDBGrid1->endUpdate();
  DBNavigator1->setDataSet(rows);

  // Another current row, or a reset list, reloads the memo and the designed tree. The two
  // connections after these refresh the memo only, so editing a row does not rebuild the tree
  // under the user's hands.
  connect(rows, &db::DataSet::currentChanged, this, [this] { dsrcSearchLayoutsDataChange(); });
  connect(rows, &db::DataSet::reset, this, [this] { dsrcSearchLayoutsDataChange(); });
  // Changes to other records are passed over, since the memo shows the current one.
  connect(rows, &db::DataSet::recordChanged, this, [this](int record) {
    if (m_layouts && record == m_layouts->recNo()) ShowMemoText();
  });
  connect(rows, &db::DataSet::stateChanged, this, [this] { ShowMemoText(); });
  // The signals were connected after the data set was opened, so the first row has to be shown by
  // hand.
  dsrcSearchLayoutsDataChange();
}

// ---- The memo and the designed tree -----------------------------------------------------------------

void TfrmSearchTreeLayoutEditor::ShowMemoText() {
  if (m_editingMemo) return;  // the memo is the source of the change
  // Stays empty when there is no open data set, no row or no content column, which clears the memo
  // of the previous row's text.
  QString text;
  if (m_layouts && m_layouts->active() && !m_layouts->isEmpty())
    if (db::Field* field = m_layouts->findField(kContentField)) text = field->asString();
  // Setting the same text again would move the cursor to the start and drop the memo's undo
  // history.
  if (Memo1->toPlainText() == text) return;
  m_showingMemo = true;
  Memo1->setPlainText(text);
  m_showingMemo = false;
}

// Carries typed text into the current row's field at each change. Without an open data set the
// text stays in the memo only.
void TfrmSearchTreeLayoutEditor::MemoEdited() {
  if (!m_layouts || !m_layouts->active()) return;
  const QString text = Memo1->toPlainText();
  // Typing into an empty list makes a row; what is typed stays in the memo meanwhile.
  m_editingMemo = true;
  // Clears the flag on every way out, also when edit or the assignment throws; left set, it would
  // stop the memo and the tree from following the rows.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_editingMemo};
  // Only from browsing: a row already being edited or inserted keeps its state.
  if (m_layouts->state() == db::DataSetState::Browse) m_layouts->edit();
  m_layouts->fieldByName(kContentField).setAsString(text);
}

// The memo is filled first because the tree is loaded from the memo's text, not from the field.
// While WriteAsXML runs, the tree is the origin of the change and is not loaded again.
void TfrmSearchTreeLayoutEditor::dsrcSearchLayoutsDataChange() {
  if (m_editingMemo) return;
  ShowMemoText();
  if (m_writing) return;
  RunHandled([this] { btnLoadFromXMLClick(); });
}

// Reads what stands in the memo at the moment, so XML edited by hand shows in the tree when the
// button is pressed. The row-change handler uses the same method, with the memo just filled from
// the row.
void TfrmSearchTreeLayoutEditor::btnLoadFromXMLClick() {
  OXA_ASSERT(m_designInspector);
  OXA_ASSERT(m_model);
  TOxaSearchTreeLayout layout(m_model);
  layout.SetRootNode(m_rootNode);
  layout.LoadFromXML(m_rootNode, Memo1->toPlainText());
  m_designInspector->LoadFromSearchTreeLayout(&layout);
  dxDestInspector->expandAll();
}

// Collects the designed tree into a layout and puts its XML into the current row. The row is not
// posted here; it stays in edit or insert state afterwards.
void TfrmSearchTreeLayoutEditor::btnWriteAsXMLClick() {
  OXA_ASSERT(m_designInspector);
  OXA_ASSERT(m_model);
  // Set before the data set is touched, since edit and the assignment may signal changes that
  // would otherwise load the tree again from the text.
  m_writing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_writing};
  TOxaSearchTreeLayout layout(m_model);
  layout.SetRootNode(m_rootNode);
  m_designInspector->SaveToSearchTreeLayout(&layout);
  OXA_ASSERT(m_layouts && m_layouts->active());
  if (m_layouts->state() == db::DataSetState::Browse) m_layouts->edit();
  // Every designed field is written, with or without a value, in both modes.
  m_layouts->fieldByName(kContentField).setAsString(layout.GetXML());
  ShowMemoText();
}

// ---- Commands on the designed tree ------------------------------------------------------------------

bool TfrmSearchTreeLayoutEditor::AskText(const QString& caption, const QString& prompt, const QString& defaultText,
                                         QString& text) {
  // On cancel the result is false and text is left as it was. An empty answer counts as an answer
  // and is passed on.
  QInputDialog dialog(this);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(defaultText);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
  text = dialog.textValue();
  return true;
}

// The name is asked before the row is made, so cancelling leaves the tree unchanged. A null parent
// places the row at the top level.
void TfrmSearchTreeLayoutEditor::btnAddTopLevelNodeClick() {
  QString name;
  if (!AskText(QStringLiteral("gruppe-navn"), QStringLiteral("navn"), QStringLiteral("name1"), name)) return;
  auto* row = new TOXA_dxInspectorTextRow;
  dxDestInspector->addRow(row, nullptr);
  row->setCaption(name);
  // Being a category is what makes the row a group: a drop on it goes inside, while a drop on any
  // other row goes after it.
  row->setCategory(true);
}

// The focused row becomes the parent. It is checked before the question, so the user is not asked
// for a name that has nowhere to go.
void TfrmSearchTreeLayoutEditor::btnAddSubGroupNodeClick() {
  PropertyGridRow* focused = dxDestInspector->focusedRow();
  if (!focused) throw Exception(QStringLiteral("No node currently selected"));
  QString name;
  if (!AskText(QStringLiteral("gruppe-navn"), QStringLiteral("navn"), QStringLiteral("name1"), name)) return;
  auto* row = new TOXA_dxInspectorTextRow;
  dxDestInspector->addRow(row, focused);
  row->setCaption(name);
  row->setCategory(true);
}

// Changes the caption only, for groups and fields alike; a field's row keeps its node field.
void TfrmSearchTreeLayoutEditor::btnRenameNodeClick() {
  PropertyGridRow* focused = dxDestInspector->focusedRow();
  if (!focused) throw Exception(QStringLiteral("No node currently selected"));
  QString name;
  if (!AskText(QStringLiteral("Nytt navn"), QStringLiteral("Nytt navn"), focused->caption(), name)) return;
  focused->setCaption(name);
}

// ---- Dragging -----------------------------------------------------------------------------------------

bool TfrmSearchTreeLayoutEditor::dxDestInspectorDragOver(PropertyGrid* source, PropertyGridRow* target) {
  // Rows from the full tree are copied, so they may go anywhere. Only moves within the designed
  // tree need the check against circles below.
  if (source == dxSourceInspector) return true;
  if (source != dxDestInspector) return false;
  // A null target, the free area of the grid, passes the check and means the end of the top level.
  PropertyGridRow* dragged = dxDestInspector->draggedRow();
  // A row cannot go onto itself, nor into a group below it.
  return dragged && target != dragged && !LiesBelow(target, dragged);
}

// Gives the new row a node field of its own on the same table node and field, so the two rows do
// not share one object. The new row must not have a node field yet.
void TfrmSearchTreeLayoutEditor::CopyNodeField(PropertyGridRow* dragged, PropertyGridRow* newRow) {
  OXA_ASSERT(dragged);
  OXA_ASSERT(newRow);
  OXA_ASSERT(!OXA_InspectorRowHasNodeField(newRow));
  if (!OXA_InspectorRowHasNodeField(dragged)) return;  // a group has none
  std::shared_ptr<IOxaNodeField> nodeField = OXA_GetInspectorRowNodeField(dragged);
  OXA_ASSERT(nodeField);
  OXA_SetInspectorRowNodeField(newRow, CreateNodeField(nodeField->GetTableNode(), nodeField->GetField()));
}

// Makes an empty row of the same kind as the dragged one, so that a pick row keeps its list. The
// caller must put it into the grid and then fill in node field, caption and the other properties.
// Groups and plain fields both become text rows.
PropertyGridRow* TfrmSearchTreeLayoutEditor::CopyOfDraggedRow(PropertyGridRow* dragged) {
  OXA_ASSERT(dragged);
  OXA_ASSERT(OXA_FindInspectorRow(dragged));
  auto services = m_model ? m_model->GetDBServices() : nullptr;
  if (qobject_cast<TOXA_dxInspectorTextPickRow_LookupPick*>(dragged))
    return new TOXA_dxInspectorTextPickRow_LookupPick(services);
  if (qobject_cast<TOXA_dxInspectorTextPickRow_SimplePick*>(dragged))
    return new TOXA_dxInspectorTextPickRow_SimplePick(services);
  return new TOXA_dxInspectorTextRow;
}

void TfrmSearchTreeLayoutEditor::dxDestInspectorDragDrop(PropertyGrid* source, PropertyGridRow* target) {
  if (source != dxSourceInspector && source != dxDestInspector) return;
  const bool move = source == dxDestInspector;
  PropertyGridRow* dragged = source->draggedRow();
  OXA_ASSERT(dragged);
  if (move && (target == dragged || LiesBelow(target, dragged))) return;

  // Where the row goes: after a field in the field's group (or at the top level), first in an
  // open group, last in a closed one, last at the top level without a target.
  PropertyGridRow* parent = nullptr;
  // Minus one means last under the parent.
  int index = -1;
  if (target) {
    if (target->isCategory()) {
      parent = target;
      index = target->item()->isExpanded() ? 0 : -1;
    } else {
      parent = target->parentRow();
      // Dropping on the field at position 1 gives index 2, right after it.
      index = dxDestInspector->indexOfRow(target) + 1;
    }
  }
  // The index was counted with the dragged row still in place. With A, B, C in one group, A
  // dropped on C gives 3, lowered to 2 because A leaves a gap before it: B, C, A. C dropped on A
  // gives 1 and stays so: A, C, B.
  if (move) {
    // Moved with what it holds: its texts and its child rows go along.
    if (index >= 0 && dragged->parentRow() == parent && dxDestInspector->indexOfRow(dragged) < index) --index;
    dxDestInspector->moveRow(dragged, parent, index);
    return;
  }
  // A copy takes the dragged row alone, without its child rows, so a group from the full tree
  // arrives empty.
  PropertyGridRow* row = CopyOfDraggedRow(dragged);
  dxDestInspector->insertRow(row, parent, index);
  CopyNodeField(dragged, row);
  row->setCaption(dragged->caption());
  row->setCategory(dragged->isCategory());
  row->setLetterCase(dragged->letterCase());
  row->setHint(dragged->hint());
}

// The same copying as a drop on the tree, but the row always goes last at the top level, whatever
// is focused or open.
void TfrmSearchTreeLayoutEditor::pnlAddRootLevelFieldDragDrop(PropertyGrid* source) {
  if (source != dxSourceInspector) return;
  PropertyGridRow* dragged = source->draggedRow();
  OXA_ASSERT(dragged);
  PropertyGridRow* row = CopyOfDraggedRow(dragged);
  dxDestInspector->addRow(row, nullptr);
  CopyNodeField(dragged, row);
  row->setCaption(dragged->caption());
  row->setCategory(dragged->isCategory());
  row->setLetterCase(dragged->letterCase());
  row->setHint(dragged->hint());
}

// ---- The SQL of the trees -----------------------------------------------------------------------------

void TfrmSearchTreeLayoutEditor::ShowSQL(IOxaQueryInspector* inspector) {
  // The root node exists only after InitEditor, so the SQL cannot be shown before that.
  OXA_ASSERT(m_model && m_rootNode && inspector);
  const std::shared_ptr<IOxaQueryBuilder> builder = CreateQueryBuilder(m_model, m_rootNode->GetTable());
  // The builder gets the root node that the inspector's node fields refer to before the inspector
  // writes its conditions. The finished SQL is printed, not run.
  builder->SetRootNode(m_rootNode);
  inspector->WriteToQuery(builder.get());
  DebugWindow().Print(builder->GetSQL());
}

void TfrmSearchTreeLayoutEditor::btnVisSQL1Click() { ShowSQL(m_sourceInspector.get()); }
void TfrmSearchTreeLayoutEditor::btnVisSQL2Click() { ShowSQL(m_designInspector.get()); }

// ---- Closing --------------------------------------------------------------------------------------------

void TfrmSearchTreeLayoutEditor::closeEvent(QCloseEvent* event) {
  // Ending the host dialog is what lets the modal call in EditSearchTreeLayout return. With any
  // other parent, or none, the cast gives null and closing the window is all that happens.
  event->accept();
  // Shown modally, the editor lives in a dialog that ends with it.
  if (auto* host = qobject_cast<QDialog*>(parentWidget())) host->done(QDialog::Accepted);
}

// ---- Module routines ----------------------------------------------------------------------------------------

void EditSearchTreeLayout(TOxaMetaData_Table* table, bool searchLayouts) {
  // Blocks until the editor is closed. The dialog is a local object and destroys the editor as its
  // child, also when InitEditor throws.
  OXA_ASSERT(table);
  QDialog host(QApplication::activeWindow());
  host.setObjectName(QStringLiteral("dlgSearchTreeLayoutEditor"));
  host.setWindowTitle(QStringLiteral("Søketrelayout"));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* editor = new TfrmSearchTreeLayoutEditor(&host);
  // Otherwise closing would schedule a deletion of its own for an editor that belongs to the
  // dialog.
  editor->setAttribute(Qt::WA_DeleteOnClose, false);
  layout->addWidget(editor);
  editor->InitEditor(table->GetMetaData(), table, searchLayouts);
  host.resize(editor->size());
  ExecModalDialog(host);
}

// Hands the object window a way to open this editor without knowing its class; the opener always
// edits the search layouts of that window's table.
void InitF_SearchTreeLayoutEditor() {
  TfrmObjektRedigering::SetSearchTreeLayoutEditorOpener([](TfrmObjektRedigering* window) {
    OXA_ASSERT(window);
    TOxaMetaData_Table* table = window->GetTable();
    auto* editor = new TfrmSearchTreeLayoutEditor(nullptr);
    // Nothing owns the editor until it is shown as a child window, so a failed InitEditor must
    // delete it here before the error goes on to the caller.
    try {
      editor->InitEditor(table->GetMetaData(), table, true);
    } catch (...) {
      delete editor;
      throw;
    }
    // Beside the search window it was opened from, in the main window; it blocks nothing.
    ShowMDIChild(editor);
  });
}

// An empty opener replaces the one set at start-up, so the window no longer holds a callback into
// this module.
void FinalizeF_SearchTreeLayoutEditor() { TfrmObjektRedigering::SetSearchTreeLayoutEditorOpener({}); }

}  // namespace oxa
