/*
 * Shows the rows of one reference table in a grid beside a search form, where the user can search,
 * edit, export and merge duplicates; the same window placed in a modal dialog lets the user pick
 * rows for a caller. One data set feeds the grid, the field-by-field page and the navigators.
 * InternVisDegMed points the window at a table and needs the data set to have its session by then.
 * A search turns the search form into SQL through the query builder and reopens the data set in
 * the background, from ExecuteSearch to SearchFinished. Actions run through RunCommand, and posted
 * edits stay in the transaction until Save commits them or Undo rolls them back.
 */
#include "F_ReferanseTabellRedigering.h"

#include "F_NyObjektRedigering.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_DatasetThread.h"
#include "OXA_FieldLayout.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MDIChildren.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_QuerySystem.h"
#include "ErrorRoutine.h"
#include "OXA_SearchTreeLayout.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/D_L1ExpressGridExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataInspector.h"
#include "widgets/DataNavigator.h"
#include "widgets/PropertyGrid.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// Prefix of the place named in internal errors: MustGetTable, for one, reports
// "TfrmReferanseTabellRedigering.MustGetTable".
const QString kClassName = QStringLiteral("TfrmReferanseTabellRedigering");

// The button takes its text, enabled state and click from the action, so the code elsewhere
// switches the action and the button follows.
QToolButton* ActionButton(QWidget* parent, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  return button;
}

// These buttons have no action behind them. Their toggled signal also fires when code calls
// setChecked, which is why SetGroupMode and SetEditingAllowed block signals around that call.
QToolButton* ToggleButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setCheckable(true);
  return button;
}

// The roles are enabled on the session of the given services, the same services that lend the data
// set its connection, so the window's own selects run with them.
void EnableTableRoles(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table) {
  EnableRolesForMetaTable(*CreateMetaDataConnection(MustGetDBSession(services.get())), table);
}

// One runner for all windows, made at the first call. While it is empty, eventFilter runs a real
// QDrag; once set, it gets the drag data instead.
TfrmReferanseTabellRedigering::DragRunner& dragRunner() {
  static TfrmReferanseTabellRedigering::DragRunner runner;
  return runner;
}

// The dialog of the picking form: it closes only when the form lets it.
class PickDialog final : public QDialog {
 public:
  explicit PickDialog(QWidget* parent) : QDialog(parent) {}
  // Becomes null by itself if the form goes before the dialog, and done() then closes without
  // asking.
  QPointer<TfrmReferanseTabellRedigering> form;
  // QDialog sends accept() and reject() through here, so OK, Avbryt, Escape and the close button
  // are all held back while CanClose answers false.
  void done(int result) override {
    if (form && !form->CanClose()) return;
    QDialog::done(result);
  }
};

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------

TfrmReferanseTabellRedigering::TfrmReferanseTabellRedigering(QWidget* owner) : QWidget(owner) {
  // A browse window frees itself when it closes. SelectObjects turns this off, because there the
  // form belongs to a dialog and is read after the dialog has ended.
  setAttribute(Qt::WA_DeleteOnClose);
  dataset1 = new db::DataSet(this);
  dataset1->setObjectName(QStringLiteral("dataset1"));
  // Rows start out locked; SetEditingAllowed lifts this together with the editing switches of the
  // grid and the field page.
  dataset1->setReadOnly(true);
  dataset1->setQueryAllRecords(false);
  dataset1->setRefreshAfterPost(true);
  // Changes stay in the window's transaction until "Lagre".
  dataset1->setCommitOnPost(false);
  // The callback is looked up when a row is made, not now: CreateBrowseForm sets m_onNewRecord
  // after this constructor has run. In picking mode it stays unset and the hook does nothing.
  dataset1->hooks().onNewRecord = [this](db::DataSet& dataSet) {
    if (m_onNewRecord) m_onNewRecord(&dataSet);
  };
  BuildForm();
}

// The child widgets are deleted by the QWidget destructor, after this body. They therefore outlive
// the data set deleted here and must let go of it first.
TfrmReferanseTabellRedigering::~TfrmReferanseTabellRedigering() {
  grid1->setDataSet(nullptr);
  dataInspector1->setDataSet(nullptr);
  DBNavigator1->setDataSet(nullptr);
  DBNavigator2->setDataSet(nullptr);
  // The data set goes before the services of its session; a search still running is broken and
  // waited for by the data set itself.
  delete dataset1;
  // UpdateSaveCommands and CanClose test this pointer, so a late call during the teardown finds
  // null instead of a deleted object.
  dataset1 = nullptr;
  m_disabler.reset();
  m_inspector.reset();
  m_builder.reset();
}

// Creates the actions and widgets and wires them, once, from the constructor. No table, services
// or controller is known yet, so nothing here may use them; what depends on the table is set in
// InternVisDegMed, and what depends on picking in SetPickingMode.
void TfrmReferanseTabellRedigering::BuildForm() {
  setObjectName(QStringLiteral("frmReferanseTabellRedigering"));
  resize(760, 520);

  auto action = [this](const QString& name, const QString& caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    // The shortcut counts only while the focus is inside this window. Several of these windows can
    // be open at once, and F5 or Ctrl+S must reach the one in use without becoming ambiguous.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Puts the action on the form itself, which is what the shortcut context refers to; an action
    // without a menu entry or button works by its shortcut through this.
    addAction(a);
    return a;
  };
  acUtfoerSoek = action(QStringLiteral("acUtfoerSoek"), QStringLiteral("Utfør søk"));
  acUtfoerSoek->setShortcut(QKeySequence(Qt::Key_F5));
  acBlankSoek = action(QStringLiteral("acBlankSoek"), QStringLiteral("Blank søk"));
  acTilpassKolonnebredder = action(QStringLiteral("acTilpassKolonnebredder"), QStringLiteral("Tilpass kolonnebredder"));
  acStopp = action(QStringLiteral("acStopp"), QStringLiteral("Stopp"));
  // Enabled only while a search runs: ExecuteSearch turns it on and SearchFinished turns it off.
  acStopp->setEnabled(false);
  acLagreMarkerteHTML = action(QStringLiteral("acLagreMarkerteHTML"), QStringLiteral("Lagre markerte som HTML"));
  acLagreAlleHTML = action(QStringLiteral("acLagreAlleHTML"), QStringLiteral("Lagre alle som HTML"));
  acLagreMarkerteExcel = action(QStringLiteral("acLagreMarkerteExcel"),
                                QStringLiteral("Lagre markerte som Excel regneark"));
  acLagreAlleExcel = action(QStringLiteral("acLagreAlleExcel"), QStringLiteral("Lagre alle som Excel regneark"));
  acLagre = action(QStringLiteral("acLagre"), QStringLiteral("Lagre"));
  acLagre->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  acAngre = action(QStringLiteral("acAngre"), QStringLiteral("Angre"));
  // It has no caption because it sits in no menu and on no button; Ctrl+N is the way to it.
  acNyRad = action(QStringLiteral("acNyRad"), QString());
  acNyRad->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  QMenu* searchMenu = MainMenu1->addMenu(QStringLiteral("Søk"));
  searchMenu->addAction(acUtfoerSoek);
  searchMenu->addSeparator();
  searchMenu->addAction(acTilpassKolonnebredder);
  QMenu* exportMenu = MainMenu1->addMenu(QStringLiteral("Eksportere resultat"));
  exportMenu->addAction(acLagreAlleHTML);
  exportMenu->addAction(acLagreMarkerteHTML);
  exportMenu->addSeparator();
  exportMenu->addAction(acLagreAlleExcel);
  exportMenu->addAction(acLagreMarkerteExcel);
  formLayout->setMenuBar(MainMenu1);

  Header1 = new QLabel(this);
  Header1->setObjectName(QStringLiteral("Header1"));
  Header1->setContentsMargins(8, 4, 0, 4);
  QFont font = Header1->font();
  font.setBold(true);
  font.setPointSize(12);
  Header1->setFont(font);
  formLayout->addWidget(Header1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  formLayout->addWidget(splitter, 1);

  // Left: the search form and the merging of duplicates.
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  HeaderPanel1Caption = new QLabel(left);
  HeaderPanel1Caption->setObjectName(QStringLiteral("HeaderPanel1Caption"));
  leftLayout->addWidget(HeaderPanel1Caption);
  PageControl1 = new QTabWidget(left);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  leftLayout->addWidget(PageControl1, 1);

  // Made without a parent: addTab below hands the page to the tab widget, which then owns it.
  auto* searchPage = new QWidget;
  searchPage->setObjectName(QStringLiteral("tshSoeke"));
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchLayout->setContentsMargins(2, 2, 2, 2);
  auto* toolBar = new QHBoxLayout;
  toolBar->addWidget(ActionButton(searchPage, acUtfoerSoek));
  toolBar->addWidget(ActionButton(searchPage, acBlankSoek));
  auto* separator = new QFrame(searchPage);
  separator->setFrameShape(QFrame::VLine);
  toolBar->addWidget(separator);
  btnStopp = ActionButton(searchPage, acStopp);
  btnStopp->setObjectName(QStringLiteral("btnStopp"));
  toolBar->addWidget(btnStopp);
  toolBar->addStretch();
  searchLayout->addLayout(toolBar);
  searchInspector = new widgets::PropertyGrid(searchPage);
  searchInspector->setObjectName(QStringLiteral("searchInspector"));
  searchLayout->addWidget(searchInspector, 1);
  PageControl1->addTab(searchPage, QStringLiteral("Søke"));

  tshNormalisering = new QWidget;
  tshNormalisering->setObjectName(QStringLiteral("tshNormalisering"));
  auto* mergeLayout = new QVBoxLayout(tshNormalisering);
  auto* btnDestinasjon = new QPushButton(QStringLiteral("Bruk markert som destinasjon"), tshNormalisering);
  btnDestinasjon->setObjectName(QStringLiteral("btnDestinasjon"));
  mergeLayout->addWidget(btnDestinasjon);
  mergeLayout->addWidget(new QLabel(QStringLiteral("Destinasjon"), tshNormalisering));
  txtDestinasjon = new QLineEdit(tshNormalisering);
  txtDestinasjon->setObjectName(QStringLiteral("txtDestinasjon"));
  txtDestinasjon->setReadOnly(true);
  mergeLayout->addWidget(txtDestinasjon);
  auto* btnSlaaSammen = new QPushButton(QStringLiteral("Slå sammen markerte til destinasjon"), tshNormalisering);
  btnSlaaSammen->setObjectName(QStringLiteral("btnSlaaSammen"));
  mergeLayout->addWidget(btnSlaaSammen);
  auto* steps = new QPlainTextEdit(tshNormalisering);
  steps->setReadOnly(true);
  steps->setPlainText(QStringLiteral("1. Marker raden som skal være destinasjon.\n"
                                     "2. Trykk \"Bruk markert som destinasjon\".\n"
                                     "3. Marker radene som skal overføres.\n"
                                     "4. Trykk \"Slå sammen markerte til destinasjon\"."));
  mergeLayout->addWidget(steps, 1);
  PageControl1->addTab(tshNormalisering, QStringLiteral("Normalisering"));

  // The current row field by field, on the same data set as the rows: the grid and the page show
  // the same row and the same changes.
  tshRedigere = new QWidget;
  tshRedigere->setObjectName(QStringLiteral("tshRedigere"));
  auto* editLayout = new QVBoxLayout(tshRedigere);
  editLayout->setContentsMargins(2, 2, 2, 2);
  dataInspector1 = new widgets::DataInspector(tshRedigere);
  dataInspector1->setObjectName(QStringLiteral("dataInspector1"));
  editLayout->addWidget(dataInspector1);
  PageControl1->addTab(tshRedigere, QStringLiteral("Redigere"));
  splitter->addWidget(left);

  // Right: the commands over the rows, the rows, and the OK panel of the picking dialog.
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(2, 2, 2, 2);
  auto* topPanel = new QHBoxLayout;
  DBNavigator1 = new widgets::DataNavigator(right);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setVisibleButtons({widgets::DataNavigator::Prior, widgets::DataNavigator::Next,
                                   widgets::DataNavigator::Insert, widgets::DataNavigator::Post,
                                   widgets::DataNavigator::Cancel, widgets::DataNavigator::Refresh});
  // Delete has a navigator of its own, apart from the other row commands. Both navigators work on
  // the same data set and get the same runner and delete question below.
  DBNavigator2 = new widgets::DataNavigator(right);
  DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
  DBNavigator2->setVisibleButtons({widgets::DataNavigator::Delete});
  // Anything but OK, closing the box included, counts as no, and the row stays.
  auto confirmDelete = [] {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), QStringLiteral("Slette posten?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return ExecModalDialog(box) == QMessageBox::Ok;
  };
  for (widgets::DataNavigator* navigator : {DBNavigator1, DBNavigator2}) {
    // Navigator commands take the same path as the window's own: the field being typed is taken in
    // first, errors are reported, and Lagre and Angre are updated afterwards.
    navigator->setRunner([this](const std::function<void()>& command) { RunCommand(command); });
    navigator->setConfirmDelete(confirmDelete);
    topPanel->addWidget(navigator);
  }
  QToolButton* btnLagre = ActionButton(right, acLagre);
  btnLagre->setObjectName(QStringLiteral("btnLagre"));
  topPanel->addWidget(btnLagre);
  QToolButton* btnAngre = ActionButton(right, acAngre);
  btnAngre->setObjectName(QStringLiteral("btnAngre"));
  topPanel->addWidget(btnAngre);
  btnGroupMode = ToggleButton(right, QStringLiteral("btnGroupMode"), QStringLiteral("Sortering/gruppering"));
  btnTillatRedigering = ToggleButton(right, QStringLiteral("btnTillatRedigering"), QStringLiteral("Tillat redigering"));
  auto* btnAntall = new QToolButton(right);
  btnAntall->setObjectName(QStringLiteral("btnAntall"));
  btnAntall->setText(QStringLiteral("Antall i tabell"));
  topPanel->addWidget(btnGroupMode);
  topPanel->addWidget(btnTillatRedigering);
  topPanel->addWidget(btnAntall);
  topPanel->addStretch();
  rightLayout->addLayout(topPanel);
  grid1 = new widgets::DataGrid(right);
  grid1->setObjectName(QStringLiteral("grid1"));
  grid1->setMultiSelect(true);
  if (grid1->groupPanel())
    grid1->groupPanel()->setHintText(QStringLiteral("Dra en eller flere kolonneoverskrifter hit for å gruppere"));
  rightLayout->addWidget(grid1, 1);
  // The marked rows leave as table objects when the user drags them.
  grid1->view()->setDragEnabled(true);
  // An item view gets its mouse events on the viewport, not on the view, so the filter that
  // watches for a drag has to sit there.
  grid1->view()->viewport()->installEventFilter(this);
  pnlBottom = new QWidget(right);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottomLayout = new QHBoxLayout(pnlBottom);
  bottomLayout->addStretch();
  auto* btnOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  auto* btnAvbryt = new QPushButton(QStringLiteral("Avbryt"), pnlBottom);
  btnAvbryt->setObjectName(QStringLiteral("btnAvbryt"));
  bottomLayout->addWidget(btnOK);
  bottomLayout->addWidget(btnAvbryt);
  // Shown by SetPickingMode; a browse window has nothing to accept or cancel.
  pnlBottom->setVisible(false);
  rightLayout->addWidget(pnlBottom);
  splitter->addWidget(right);
  splitter->setSizes({240, 520});

  connect(acUtfoerSoek, &QAction::triggered, this, [this] { RunCommand([this] { ExecuteSearch(); }); });
  connect(acBlankSoek, &QAction::triggered, this, [this] { RunCommand([this] { ClearSearch(); }); });
  connect(acStopp, &QAction::triggered, this, [this] { RunCommand([this] { StopSearch(); }); });
  connect(acTilpassKolonnebredder, &QAction::triggered, this, [this] { RunCommand([this] { AdjustColumnsWidth(); }); });
  connect(acLagreMarkerteHTML, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(true, false); }); });
  connect(acLagreAlleHTML, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(true, true); }); });
  connect(acLagreMarkerteExcel, &QAction::triggered, this,
          [this] { RunCommand([this] { ExportGrid(false, false); }); });
  connect(acLagreAlleExcel, &QAction::triggered, this, [this] { RunCommand([this] { ExportGrid(false, true); }); });
  connect(acLagre, &QAction::triggered, this, [this] { RunCommand([this] { Save(); }); });
  connect(acAngre, &QAction::triggered, this, [this] { RunCommand([this] { Undo(); }); });
  connect(acNyRad, &QAction::triggered, this, [this] { RunCommand([this] { NewRow(); }); });
  // Runs for the user's click only, since SetGroupMode blocks the signal and does the switching
  // itself. The inner lambda may capture by reference because RunCommand calls it before
  // returning.
  connect(btnGroupMode, &QToolButton::toggled, this, [this](bool down) {
    DebugWindow().Print(QStringLiteral("Grid1.KeyField: ") + m_keyField);
    RunCommand([&] {
      grid1->setLoadAllRecords(down);
      grid1->setGroupPanelVisible(down);
    });
  });
  connect(btnTillatRedigering, &QToolButton::toggled, this, [this](bool down) { SetEditingAllowed(down); });
  connect(btnAntall, &QToolButton::clicked, this, [this] { RunCommand([this] { CountRows(); }); });
  connect(btnDestinasjon, &QPushButton::clicked, this, [this] { RunCommand([this] { ChooseDestination(); }); });
  connect(btnSlaaSammen, &QPushButton::clicked, this, [this] { RunCommand([this] { MergeMarkedIntoDestination(); }); });
  // In the picking dialog the form's parent is the dialog itself, and accepting it leads through
  // PickDialog::done and CanClose. With any other parent the cast gives null and nothing happens.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (auto* host = qobject_cast<QDialog*>(parentWidget())) host->accept();
  });
  connect(btnAvbryt, &QPushButton::clicked, this, [this] {
    if (auto* host = qobject_cast<QDialog*>(parentWidget())) host->reject();
  });
  // A double click picks the row as OK does. While editing is on, it belongs to the cell and must
  // not close the dialog.
  connect(grid1->view(), &QTreeView::doubleClicked, this, [this] {
    if (!m_picking || btnTillatRedigering->isChecked()) return;
    if (auto* host = qobject_cast<QDialog*>(parentWidget())) host->accept();
  });
  // The refusal is thrown as an exception inside a command so that the user meets it through the
  // same error handling as a command that failed.
  connect(grid1, &widgets::DataGrid::writeRefused, this,
          [this](const QString& message) { RunCommand([&] { throw Exception(message); }); });
  // Told at once: a command would first take in the inspector's editor, which is what was refused.
  connect(dataInspector1, &widgets::DataInspector::writeRefused, this, [this](const QString& message) {
    RunHandled([&] { throw Exception(message); });
    UpdateSaveCommands();
  });
  // Moving between rows, a change of state and rows coming or going can each alter what there is
  // to save, so Lagre and Angre are worked out again at these signals.
  auto update = [this] { UpdateSaveCommands(); };
  connect(dataset1, &db::DataSet::stateChanged, this, update);
  connect(dataset1, &db::DataSet::recordChanged, this, update);
  connect(dataset1, &db::DataSet::recordsInserted, this, update);
  connect(dataset1, &db::DataSet::recordsRemoved, this, update);
  // The server ended the window's session before its changes were saved, and the user logged on
  // again: the data set shows what the server holds once more, and the user learns which rows
  // lost their changes once the logon is done.
  connect(
      dataset1, &db::DataSet::changesLost, this,
      [this](const QString& message) {
        UpdateSaveCommands();
        PresentMessage(TL1MessageKind::Warning, message);
      },
      Qt::QueuedConnection);
  // No services are set yet, so this leaves Lagre and Angre disabled from the start.
  UpdateSaveCommands();
}

void TfrmReferanseTabellRedigering::RunCommand(const std::function<void()>& command) {
  // What is being typed on the "Redigere" page counts before any command; a value the data set
  // refuses has been told, and the command does not run on it.
  if (dataInspector1->postEditor()) RunHandled(command);
  // Also needed when the command failed or never ran, since posting the editor or a half-done
  // command may have changed what is pending.
  UpdateSaveCommands();
}

// ---- Dragging ------------------------------------------------------------------------------------------

void TfrmReferanseTabellRedigering::SetDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

// Builds the drag data for the marked rows. OxaNewTableObjectsDragData is given no argument, so
// the drag object must exist and hold its ids before that call. The caller has made sure that
// there is a key field and that rows are marked.
QMimeData* TfrmReferanseTabellRedigering::StartRowsDrag() {
  TOxaMetaData_Table* table = MustGetTable();
  auto* object = new TOxaTableObjectsDragObject(grid1, table);
  OxaExpressGrid_AddIDsOfSelectedRecords(grid1, m_keyField, object->GetObjectIDs());
  return OxaNewTableObjectsDragData();
}

// Events go on to the base class until the tracker reports a drag gesture on the grid's viewport.
// From then on the event is swallowed, whether or not a drag comes of it, so the view does not
// start one itself.
bool TfrmReferanseTabellRedigering::eventFilter(QObject* watched, QEvent* event) {
  if (!grid1 || watched != grid1->view()->viewport() || !m_gesture.Track(event))
    return QWidget::eventFilter(watched, event);
  // Without a single-field key the rows have no ids to carry. The grid never runs a drag of its
  // own.
  if (m_keyField.isEmpty() || grid1->selectedRecords().isEmpty()) return true;
  // Stays null if StartRowsDrag fails; RunHandled deals with the error and the gesture ends
  // without a drag.
  QMimeData* data = nullptr;
  if (!RunHandled([&] { data = StartRowsDrag(); }) || !data) return true;
  // A set runner only borrows the data, so it is deleted here. In the normal case below,
  // setMimeData passes it to the QDrag, which frees it.
  if (dragRunner()) {
    dragRunner()(grid1->view()->viewport(), data);
    delete data;
    return true;
  }
  auto* drag = new QDrag(grid1->view()->viewport());
  drag->setMimeData(data);
  // Only copying is offered: a drop target gets the ids and the rows stay in the table. The call
  // returns when the drag is over.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  return true;
}

// ---- Opening ---------------------------------------------------------------------------------------------

TfrmReferanseTabellRedigering* TfrmReferanseTabellRedigering::CreateBrowseForm(
    TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args) {
  auto wait = TOxaWaitManager::CreateWait();
  OXA_ASSERT(args);
  std::shared_ptr<IOxaDBServices> services = args->GetDBServices();
  OXA_ASSERT(services);
  TOxaMetaData_Table* table = args->GetTable();
  OXA_ASSERT(table);
  EnableTableRoles(services, table);
  auto* form = new TfrmReferanseTabellRedigering(nullptr);
  // Nobody else owns the window until it is shown, and deletion on close does not help one that
  // was never opened. A failure here, such as a select the server refuses, therefore deletes it
  // and passes the error on.
  try {
    services->AssignConnectionTo(form->dataset1);
    DebugWindow().Print(QStringLiteral("Aktiverte roller: ") + services->GetEnabledRoles());
    form->m_onNewRecord = args->GetOnNewRecord();
    form->InternVisDegMed(controller, table, services);
  } catch (...) {
    delete form;
    throw;
  }
  ShowMDIChild(form);
  return form;
}

// Ties the window to one table: titles, rows, key, sequence and search form, in that order. The
// data set must already have a session, so both callers assign the connection first. It throws if
// a step fails and leaves the cleaning up to the caller.
void TfrmReferanseTabellRedigering::InternVisDegMed(TOXA_MetaController* controller, TOxaMetaData_Table* table,
                                                    const std::shared_ptr<IOxaDBServices>& services) {
  OXA_ASSERT(table);
  OXA_ASSERT(controller);
  OXA_ASSERT(services);
  m_services = services;
  m_model = table->GetMetaData();
  m_controller = controller;
  EnableTableRoles(services, table);

  const QString name = table->DISPLAY_NAVN().isEmpty() ? table->NAVN() : table->DISPLAY_NAVN();
  setWindowTitle(name);
  Header1->setText(name);
  HeaderPanel1Caption->setText(name);
  if (TOxaImageListImages* images = controller->GetSmallTableImages())
    if (table->ImageIndex() >= 0 && table->ImageIndex() < images->Count())
      setWindowIcon(images->Icon(table->ImageIndex()));
  // Only the id is kept, not the table pointer; GetTable looks the table up in the model each time
  // it is needed.
  m_tableID = table->TABELL_ID();

  OXA_ASSERT(dataset1->session());
  // Merging is offered only for tables whose metadata ask for it; the page itself is always built.
  PageControl1->setTabVisible(PageControl1->indexOf(tshNormalisering), table->NORMALISERING());

  // ROWID is the key as text when the key is one field. For a table with full name ref.land and
  // key kode the select becomes "Select ref.land.kode::text AS ROWID, ref.land.* FROM ref.land".
  // With no key, or a key of several fields, NULL::text fills the same column, so the shape of the
  // result does not change.
  const bool singleKey = table->HasPrimaryKey() && table->GetPrimaryKey().FieldCount() == 1;
  const QString fullName = table->GetFullName();
  const QString rowID = singleKey ? fullName + QLatin1Char('.') + table->GetPrimaryKey().FieldName(0) +
                                        QStringLiteral("::text")
                                  : QStringLiteral("NULL::text");
  dataset1->close();
  dataset1->setSql(QStringLiteral("Select ") + rowID + QStringLiteral(" AS ROWID, ") + fullName +
                   QStringLiteral(".* FROM ") + fullName);
  dataset1->open();
  // Flags and labels are set on the opened data set, before the grid and the field page are
  // attached to it. SearchFinished puts the labels on again after each search that leaves the data
  // set open.
  ApplyRequiredFlags(dataset1, table);
  ApplyDisplayLabels(dataset1, table);
  grid1->setDataSet(dataset1);
  dataInspector1->setDataSet(dataset1);
  grid1->clearColumns();
  ApplyFieldCaptionsAndWidths(grid1, table);
  DBNavigator1->setDataSet(dataset1);
  DBNavigator2->setDataSet(dataset1);

  if (singleKey) {
    m_keyField = table->GetPrimaryKey().FieldName(0);
  } else {
    // An empty key field is the sign that rows have no single id: eventFilter then starts no drag.
    m_keyField.clear();
    DebugWindow().Print(
        QStringLiteral("Tabellen ") + table->NAVN() +
        QStringLiteral(" har ingen 1-felts primærnøkkel. (TfrmReferanseTabellRedigering.InternVisDegMed)"));
  }

  // New rows get their key from a sequence, named with its schema: "land_seq" in schema "ref"
  // becomes "ref.land_seq", while a name that already holds a dot is used as it stands. A bare
  // name without a schema in the metadata is an internal error.
  if (!table->SEKVENS().isEmpty()) {
    QString sequence = table->SEKVENS();
    if (!sequence.contains(QLatin1Char('.'))) {
      if (table->SKJEMA().isEmpty())
        RaiseInternalError(QStringLiteral("Tabellen: ") + table->NAVN() +
                           QStringLiteral(" mangler skjemanavn i metadatabasen"));
      sequence = table->SKJEMA() + QLatin1Char('.') + sequence;
    }
    dataset1->setSequenceField(table->PrimaryKeyFieldName(), sequence);
  }

  // Search results carry a row id too, as the rows opened above do. The builder and the inspector
  // must both be in their members before PopulateSearchInspector, which asserts them.
  auto builder = CreateQueryBuilder(m_model);
  builder->SetIncludeRowID(true);
  m_builder = builder;
  auto inspector = std::make_shared<TOxaQueryInspector>(controller->GetDBServices());
  inspector->SetInspector(searchInspector);
  m_inspector = inspector;
  PopulateSearchInspector();
  // The focus is set when control is back in the event loop, after the steps below and the rest of
  // the opening. The guarded pointer covers a window that is gone by then.
  QTimer::singleShot(0, searchInspector, [inspector = QPointer<widgets::PropertyGrid>(searchInspector)] {
    if (inspector) inspector->setFocus();
  });

  // Puts the user on the table's primary search field. If the field or its row is not found, the
  // search form simply opens without a chosen row.
  if (!table->PRIMAER_SOEKE_FELT().isEmpty())
    if (TOxaMetaData_Field* field = table->GetPrimarySearchField())
      if (IOxaInspectorRow* row = m_inspector->FindRowByTableNodeAndField(m_builder->GetRootNode().get(), field, false))
        row->Focus();
  UpdateSaveCommands();
}

// Null before a table has been set, or when the model has no table with the kept id. Callers that
// cannot go on without it use MustGetTable.
TOxaMetaData_Table* TfrmReferanseTabellRedigering::GetTable() const {
  return m_model ? m_model->FindTableByID(m_tableID) : nullptr;
}

TOxaMetaData_Table* TfrmReferanseTabellRedigering::MustGetTable() const {
  TOxaMetaData_Table* table = GetTable();
  if (!table)
    RaiseInternalError(QStringLiteral("Fant ikke tabell med id: ") + QString::number(m_tableID),
                       kClassName + QStringLiteral(".MustGetTable"));
  return table;
}

// Fills the search form from the table: it becomes the root of the query, the layout is made from
// that root node, and the inspector makes its rows from the layout. The root must be set first,
// since the layout is built on the node it gives.
void TfrmReferanseTabellRedigering::PopulateSearchInspector() {
  OXA_ASSERT(m_controller);
  OXA_ASSERT(searchInspector);
  OXA_ASSERT(m_tableID >= 0);
  OXA_ASSERT(m_inspector);
  OXA_ASSERT(m_builder);
  TOxaMetaData_Table* table = m_model ? m_model->FindTableByID(m_tableID) : nullptr;
  if (!table)
    RaiseInternalError(QStringLiteral("Fant ikke tabell med id: ") + QString::number(m_tableID),
                       kClassName + QStringLiteral(".PopulateSearchInspector"));
  m_builder->SetRootTable(table);
  TOxaSearchTreeLayout layout(m_builder->GetRootNode());
  m_inspector->LoadFromSearchTreeLayout(&layout);
  // The background is set on the rows just loaded, so a new load needs it again; column 1 is the
  // one coloured.
  for (widgets::PropertyGridRow* row : searchInspector->rows()) row->item()->setBackground(1, QColor(0xDD, 0xDD, 0xDD));
}

// ---- Searching ---------------------------------------------------------------------------------------------

void TfrmReferanseTabellRedigering::ExecuteSearch() {
  // Turns the search form into SQL and opens it on the same data set. The fields of the root node
  // and the search texts must be in the builder before GetSQL is called. The method returns while
  // the search still runs; SearchFinished does the rest.
  OXA_ASSERT(m_builder && m_inspector);
  // Grouping makes the grid load all records, so it is switched off before a new result comes in.
  SetGroupMode(false);
  auto layout = CreateFieldLayout(m_model);
  layout->SetRootNode(m_builder->GetRootNode());
  layout->GetFields()->AddAllFieldsOfNode(m_builder->GetRootNode());
  m_builder->SetPreparationLevel(0);
  m_builder->SetFieldLayout(layout);
  m_inspector->WriteToQuery(m_builder.get());
  const QString sql = m_builder->GetSQL();
  DebugWindow().Print(QStringLiteral("SQL: ") + sql);
  // Edits not yet posted go with the rows they belong to; they are posted first.
  if (dataset1->state() != db::DataSetState::Browse && dataset1->active()) dataset1->post();
  // Kept in a member because the search ends in another method: SearchFinished enables the
  // controls again and drops it. Stopp is enabled after this so that a running search can be
  // broken.
  m_disabler = CreateControlDisabler(this, btnStopp);
  acStopp->setEnabled(true);
  try {
    // The window may be deleted while the search runs; the guarded pointer is then null and the
    // callback does nothing.
    OpenDataSetInBackground(dataset1, sql, [self = QPointer<TfrmReferanseTabellRedigering>(this)](TOXADataSetThread&) {
      if (self) self->SearchFinished();
    });
  } catch (...) {
    // The search never got going, so the controls are given back here before the error goes on.
    // SearchFinished asserts the disabler and clears it, which allows one call for each search.
    SearchFinished();
    throw;
  }
}

void TfrmReferanseTabellRedigering::SearchFinished() {
  OXA_ASSERT(m_disabler);
  m_disabler->EnableControls();
  m_disabler.reset();
  acStopp->setEnabled(false);
  // A search that was broken or failed may leave the data set closed; there is then nothing to
  // label or show.
  if (dataset1->active()) {
    if (TOxaMetaData_Table* table = GetTable()) ApplyDisplayLabels(dataset1, table);
    dataInspector1->refresh();
  }
  UpdateSaveCommands();
}

void TfrmReferanseTabellRedigering::StopSearch() {
  // Breaks only a search that is still opening, so a late click cannot hit another statement on
  // the session. It does not wait: the controls come back when SearchFinished runs.
  if (dataset1->isOpeningInBackground() && dataset1->session()) dataset1->session()->breakExecution();
}

// Empties the search texts only; the rows in the grid stay as they are until the next search.
void TfrmReferanseTabellRedigering::ClearSearch() { OXA_ClearInspectorSearchTexts(searchInspector); }

// Sets the button, the loading of all records and the group panel together, so that they cannot
// disagree. Turning it off also dissolves the groups the user has made.
void TfrmReferanseTabellRedigering::SetGroupMode(bool on) {
  {
    // Without the block, setChecked would fire toggled, and its handler would run the same
    // switching a second time as a command.
    const QSignalBlocker block(btnGroupMode);
    btnGroupMode->setChecked(on);
  }
  grid1->setLoadAllRecords(on);
  if (!on)
    for (int column : grid1->groupColumns()) grid1->ungroupColumn(column);
  grid1->setGroupPanelVisible(on);
}

void TfrmReferanseTabellRedigering::AdjustColumnsWidth() {
  // Group mode loads all records, and the widths are to fit every row rather than just those
  // fetched so far. The window stays in group mode afterwards.
  SetGroupMode(true);
  OXA_ASSERT(grid1->loadAllRecords());
  for (int column = 0; column < grid1->columnCount(); ++column) grid1->bestFitColumn(column);
}

// ---- Editing -------------------------------------------------------------------------------------------------

void TfrmReferanseTabellRedigering::SetEditingAllowed(bool on) {
  // Reached both from the button and from NewRow. When the button already shows the wanted state
  // there is nothing to set; otherwise it is set silently, so that this method does not call
  // itself through the signal.
  if (btnTillatRedigering->isChecked() != on) {
    const QSignalBlocker block(btnTillatRedigering);
    btnTillatRedigering->setChecked(on);
  }
  // The data set, the grid and the field page are switched together; the navigators then work out
  // their buttons anew, as what they may do depends on the data set being writable.
  dataset1->setReadOnly(!on);
  grid1->setEditable(on);
  dataInspector1->setEditable(on);
  DBNavigator1->updateButtons();
  DBNavigator2->updateButtons();
  // When one object is to be picked, the selection style depends on whether editing is on.
  if (m_picking) ApplySelectionStyle();
}

void TfrmReferanseTabellRedigering::NewRow() {
  // Picking with a read-only selector disables this button, and a new row must not get round that
  // by turning editing on.
  if (!btnTillatRedigering->isEnabled()) return;
  // Must come before the insert, since the data set is read-only until editing is allowed.
  SetEditingAllowed(true);
  grid1->setFocus();
  dataset1->insert();
}

void TfrmReferanseTabellRedigering::Save() {
  OXA_ASSERT(m_services);
  // An edit still open in the row is posted first, or the commit would leave it out. If the post
  // fails, the exception skips the commit and the transaction stays as it was.
  if (dataset1->active() && dataset1->state() != db::DataSetState::Browse) dataset1->post();
  m_services->Commit();
}

void TfrmReferanseTabellRedigering::Undo() {
  OXA_ASSERT(m_services);
  // Three steps, each for its own kind of change. With row A posted and row B still being typed,
  // cancel drops B, the rollback takes back A on the server, and the refresh makes the grid show
  // what the server now holds.
  if (dataset1->active() && dataset1->state() != db::DataSetState::Browse) dataset1->cancel();
  m_services->Rollback();
  if (dataset1->active()) dataset1->refresh();
}

void TfrmReferanseTabellRedigering::UpdateSaveCommands() {
  bool pending = false;
  if (m_services && dataset1) {
    try {
      pending = m_services->HasPendingChanges(this, true);
      // A session that answers again clears the mark, so a later loss is told to the user anew.
      m_saveStateReported = false;
    } catch (const std::exception& error) {
      // Nothing can be saved through a session that cannot answer (a lost connection, say). The
      // user is told once, not at every change of the grid that asks again.
      pending = false;
      if (!m_saveStateReported) {
        m_saveStateReported = true;
        ReportError(error);
      }
    }
  }
  acLagre->setEnabled(pending);
  acAngre->setEnabled(pending);
}

void TfrmReferanseTabellRedigering::CountRows() {
  TOxaMetaData_Table* table = MustGetTable();
  OXA_ASSERT(m_services);
  // Counted on the window's session: it holds the table's roles, and sees the rows it has not yet
  // saved.
  const int count = m_services->SelectInteger(QStringLiteral("SELECT COUNT(*) FROM ") + table->GetFullName(), 0);
  // The number is for the whole table, whatever the current search shows.
  ShowMessage(QStringLiteral("Antall rader i tabellen: ") + QString::number(count));
}

void TfrmReferanseTabellRedigering::ExportGrid(bool html, bool allRows) {
  // The two flags give the four export commands: true and false, for example, is the marked rows
  // as HTML.
  widgets::TdmExpressGridExport* exporter = TfrmObjektRedigering::GridExporter();
  if (html) exporter->ExportToHTML(grid1, allRows);
  else exporter->ExportToExcel(grid1, allRows);
}

// ---- Merging duplicates ----------------------------------------------------------------------------------------

void TfrmReferanseTabellRedigering::ChooseDestination() {
  // Remembers the current row as the target of a merge. The text in the box is for the user to
  // recognise the row by; the merge itself uses the key value in m_destination.
  OXA_ASSERT(dataset1->active());
  QStringList parts;
  // Empty values are skipped. A row with row id 7 and the fields 7, "Norge" and an empty one shows
  // as "7 | 7 | Norge".
  if (!dataset1->isEmpty()) {
    if (!dataset1->rowId().isEmpty()) parts << dataset1->rowId();
    for (int i = 0; i < dataset1->fieldCount(); ++i) {
      const QString text = dataset1->field(i)->asString();
      if (!text.isEmpty()) parts << text;
    }
  }
  txtDestinasjon->setText(parts.join(QStringLiteral(" | ")));
  // The old choice is dropped before the checks below, so that one of them failing cannot leave an
  // earlier destination in force behind the new text.
  m_destination = QVariant();
  TOxaMetaData_Table* table = GetTable();
  if (!table)
    throw Exception(QStringLiteral("Fant ikke igjen referansetabellen. Denne feilen bør kun hende svært sjelden. "
                                   "Hvis den hender ofte,  ta kontakt med support!"));
  if (!table->HasPrimaryKey())
    RaiseInternalError(QStringLiteral(
                           "Referansetabellen må ha en primærnøkkel (med nøyaktig ett felt) (i Skjema__tabell)"),
                       QStringLiteral("btnDestinasjonClick"));
  if (table->GetPrimaryKey().FieldCount() != 1)
    RaiseInternalError(QStringLiteral(
                           "Referansetabellen må ha en primærnøkkel med nøyaktig ett felt (i Skjema__tabell)"),
                       QStringLiteral("btnDestinasjonClick"));
  db::Field* key = dataset1->findField(table->GetPrimaryKey().FieldName(0));
  OXA_ASSERT(key);
  // With no rows the destination stays invalid, and MergeMarkedIntoDestination refuses to run.
  if (!dataset1->isEmpty()) m_destination = key->value();
}

void TfrmReferanseTabellRedigering::MergeMarkedIntoDestination() {
  // Invalid means that nothing has been chosen; null means that the chosen row had no key value.
  if (!m_destination.isValid() || m_destination.isNull())
    throw Exception(QStringLiteral("Du må først velge destinasjon!"));
  // The question comes before the keys are collected; any answer but yes leaves everything
  // untouched.
  if (!ConfirmYesNoCancel(QStringLiteral("Er du sikker på at du ønsker å slå sammen disse?\r\n\r\n"
                                         "(Dette er en temmelig drastisk operasjon!)")))
    return;
  TOxaMetaData_Table* table = MustGetTable();
  if (!table->HasPrimaryKey())
    throw Exception(QStringLiteral("Tabellen har ingen primærnøkkel. Dette er trolig en intern feil. Kontakt support"));
  if (table->GetPrimaryKey().FieldCount() != 1)
    throw Exception(
        QStringLiteral("Tabellens primærnøkkel må ha nøyaktig ett felt for at denne operasjonen skal virke. "
                       "Men den har: ") +
        QString::number(table->GetPrimaryKey().FieldCount()) +
        QStringLiteral(" felter. Dette er trolig en intern feil. Kontakt support"));
  const QString keyName = table->GetPrimaryKey().FieldName(0);
  QStringList keys;
  OxaExpressGrid_AddIDsOfSelectedRecords(grid1, keyName, &keys);
  // The destination takes the others in; marked along with them, it is not merged into itself.
  const QString destination = m_destination.toString();
  // The keys are compared as text, hence the conversion above. With 3, 7 and 9 marked and 7 as the
  // destination, 3 and 9 are handed on.
  keys.removeAll(destination);
  OXA_ASSERT(m_controller);
  m_controller->ExecuteMergeEntities(m_services, m_tableID, keys, destination);
  // The merge runs through the controller, not through the data set, so the grid has to read the
  // rows again to show its result.
  dataset1->refresh();
  // A destination that is gone (deleted meanwhile) is forgotten.
  db::Query q(MustGetDBSession(m_services.get()));
  // The key is cast to text in the query because the destination is bound as text; one statement
  // thus serves number and text keys alike. For key kode in ref.land the condition reads "WHERE
  // kode::text = :destination".
  q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + table->GetFullName() + QLatin1Char(' ') +
           QStringLiteral("WHERE ") + keyName + QStringLiteral("::text = :destination"));
  q.declareVariable(QStringLiteral("destination"), db::DataType::Text);
  q.setVariable(QStringLiteral("destination"), destination);
  q.execute();
  if (q.eof() || q.fieldAsInteger(0) == 0) {
    m_destination = QVariant();
    txtDestinasjon->clear();
  }
}

// ---- Picking ---------------------------------------------------------------------------------------------------

void TfrmReferanseTabellRedigering::SetPickingMode(IOXAObjectSelector* selector) {
  // Turns a newly built form into the picking form. The selector is only pointed to, so it must
  // outlive the form; SelectObjects sees to that, as its form goes with the dialog on its stack.
  m_picking = true;
  m_selector = selector;
  pnlBottom->setVisible(true);
  // A read-only selector locks both ways into editing: the button and the Ctrl+N action.
  btnTillatRedigering->setEnabled(!selector->GetReadOnly());
  acNyRad->setEnabled(!selector->GetReadOnly());
  ApplySelectionStyle();
}

void TfrmReferanseTabellRedigering::ApplySelectionStyle() {
  // A browse window has no selector and keeps the multiple selection set in BuildForm.
  if (!m_selector) return;
  const bool several = m_selector->GetMultiSelect();
  grid1->setMultiSelect(several);
  // With one object to pick the focused row is the choice: it shows whole while the rows are only
  // browsed, and only its cell while they are edited, so that the cell being typed in stands out.
  const bool editing = btnTillatRedigering->isChecked();
  // Whole rows are selected when several may be picked, edited or not, and when one is picked
  // without editing. Single cells are selected only when one is picked and editing is on.
  grid1->view()->setSelectionBehavior(several || !editing ? QAbstractItemView::SelectRows
                                                          : QAbstractItemView::SelectItems);
}

// Runs the form in a modal dialog and answers true only if the user accepted. The chosen keys are
// added to the selector's list, which a cancelled dialog leaves alone.
bool TfrmReferanseTabellRedigering::SelectObjects(IOXAObjectSelector* selector) {
  OXA_ASSERT(selector);
  std::shared_ptr<IOxaDBServices> services = selector->GetDBServices();
  OXA_ASSERT(services);
  TOxaMetaData_Table* table = selector->GetTable();
  OXA_ASSERT(table);
  PickDialog host(QApplication::activeWindow());
  host.setObjectName(QStringLiteral("dlgReferanseTabellVelg"));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* form = new TfrmReferanseTabellRedigering(&host);
  // The dialog owns the form and deletes it at the end of this method. The form must still be
  // there after the dialog has closed, because its grid holds the marked rows.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  // From here on the dialog asks CanClose before it closes, for Avbryt as well as for OK.
  host.form = form;
  layout->addWidget(form);
  {
    auto wait = TOxaWaitManager::CreateWait();
    EnableTableRoles(services, table);
    form->SetPickingMode(selector);
    services->AssignConnectionTo(form->dataset1);
    form->InternVisDegMed(GlobalMetaController(), table, services);
  }
  host.setWindowTitle(form->windowTitle());
  host.resize(form->size());
  // Cancelling gives up the choice, not the edits: CanClose has by then posted them into the
  // caller's transaction.
  if (ExecModalDialog(host) != QDialog::Accepted) return false;
  QStringList* selected = selector->GetSelectedIDs();
  OXA_ASSERT(selected);
  // The keys of this choice join those of earlier runs: a caller may pick in several rounds.
  OxaExpressGrid_AddIDsOfSelectedRecords(form->grid1, form->m_keyField, selected);
  return true;
}

// ---- Closing -----------------------------------------------------------------------------------------------------

bool TfrmReferanseTabellRedigering::CanClose() {
  // Without an open data set or services there is nothing that could be lost.
  if (!dataset1 || !dataset1->active() || !m_services) return true;
  // Takes in the field being typed. A refused value keeps the window open so that the user can
  // correct it.
  if (!dataInspector1->postEditor()) return false;
  // Edits must be posted before the question of pending changes is asked, or a row still being
  // edited could be missed. A failed post also keeps the window open.
  if (!RunHandled([this] { m_services->PostPendingEdits(this); })) return false;
  // Picking works in the caller's transaction: what is pending there is the caller's to save or
  // discard, and what the user edited here joins it.
  if (m_picking) return true;
  if (!m_services->HasPendingChanges(this, true)) return true;
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), QStringLiteral("Lagre endringer?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape or closing the box then means to stay in the window, not to discard the changes.
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = ExecModalDialog(box);
  // The window closes only if saving, or undoing below, succeeded; after an error the user still
  // has the window and its rows.
  if (answer == QMessageBox::Yes) return RunHandled([this] { Save(); });
  if (answer == QMessageBox::No) return RunHandled([this] { Undo(); });
  return false;
}

void TfrmReferanseTabellRedigering::closeEvent(QCloseEvent* event) {
  // PickDialog::done has already asked CanClose in this mode, and asking again would post and
  // check a second time.
  if (m_picking) {
    event->accept();
    return;
  }
  if (dataset1->isOpeningInBackground()) {
    // A running search is stopped first; the window closes when the user asks again.
    StopSearch();
    event->ignore();
    return;
  }
  if (!CanClose()) {
    event->ignore();
    // CanClose may have posted edits before the user chose to stay, so Lagre and Angre are brought
    // up to date.
    UpdateSaveCommands();
    return;
  }
  event->accept();
}

// ---- Module routines ----------------------------------------------------------------------------------------------

void InitF_ReferanseTabellRedigering() {
  // Registers the two ways into this window: browsing a reference table and picking objects from
  // one. Callers reach them through these hooks without knowing the form class.
  SetReferenceTableBrowse([](TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args) {
    TfrmReferanseTabellRedigering::CreateBrowseForm(controller, args);
  });
  SetObjectSelectionDialog(
      [](IOXAObjectSelector& selector) { return TfrmReferanseTabellRedigering::SelectObjects(&selector); });
}

void FinalizeF_ReferanseTabellRedigering() {
  // Empty functions take the registrations back, so that no later call reaches this window through
  // them.
  SetReferenceTableBrowse({});
  SetObjectSelectionDialog({});
}

}  // namespace oxa
