/*
 * Builds and runs the main window of an MDI desktop program on Qt: menus, toolbars, a task bar
 * with a start menu, a navigator beside the child windows, a status bar and a help window.
 * MainRoutine creates the window and enters the event loop; the constructor then builds actions
 * first, hangs them in menus and bars, and applies the stored layout last. User commands arrive as
 * triggered actions, and those that may fail go through Run so that the error is reported instead
 * of escaping into Qt. The context passed in supplies the metadata controller, sessions and
 * optional callbacks, and decides which commands are enabled. Closing runs the other way: child
 * windows go first and can refuse, then the layout is written, then the window accepts.
 */
#include "OXAF_FMain_Imp.h"

#include "L1StopWatch.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXAF_FDynamicVersionControl.h"
#include "OXAF_FSQL.h"
#include "OXAF_FSplash.h"
#include "OXAF_FVersionInfo.h"
#include "OXA_Basis.h"
#include "OXA_ViewerActions.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBListOpenDialog.h"
#include "OXA_DOABasis.h"
#include "OXA_Explorer_Imp.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_Explorer_ImpDrop.h"
#include "OXA_Explorer_ImpOutBar.h"
#include "OXA_Explorer_ImpWindow.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MDIChildren.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "Oxa_Actions.h"
#include "Oxa_DBregister.h"
#include "db/Query.h"
#include "db/Session.h"
#include "widgets/MenuMerge.h"
#include "widgets/llTaskBar.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtGui/QStatusTipEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// Register keys for the layout flags, read in ReadSettings and written in WriteSettings. Changing
// a string makes a stored value unfindable, and the default applies instead.
const QString kMaximized = QStringLiteral("oxaapplicationmaximized");
const QString kViewStatusBar = QStringLiteral("oxaapplicationviewstatusbar");
const QString kViewToolButtons = QStringLiteral("oxaapplicationviewtoolbuttons");
const QString kViewNavigator = QStringLiteral("oxaapplicationviewnavigator");

// The program's own help, shown in a help window of its own: the old help file format has no
// reader here, and a window of the program needs no browser on the desktop.
const char* const kHelpText = R"(<html><body>
<h1><a name="innhold"></a>Hjelp</h1>
<p>Programmet viser samlingane i databasen. Vinduene opnar seg inne i hovudvindauget; knappane
under verktøylinja viser kvart ope vindauge, og eit klikk på ein knapp hentar vindauget fram eller
legg det ned.</p>
<h2><a name="emne"></a>Emne</h2>
<ul>
<li><b>Utforsker</b> (Arkiv, Utforsker): katalogar, lagra lister, snarvegar og datakjeldene. Eit
dobbeltklikk på ein tabell under «Datakilder» opnar søkjevindauget for tabellen.</li>
<li><b>Søk</b>: skriv inn søkjeverdiar i skjemaet og trykk F5 («Utfør søk»). Objektet i fokus
vert vist i visaren.</li>
<li><b>Lister</b>: «Åpne...» og «Lagre i liste ...» i Arkiv-menyen og på verktøylinja.</li>
<li><b>Navigator</b>: gruppene til venstre; dra ein katalog dit for å leggje han til.</li>
<li><b>SQL-vindu</b>: spørringar direkte mot databasen (under «Verktøy» i utforskaren).</li>
<li><b>Vindu</b>: overlappe eller ordne vindauga.</li>
</ul>
<h2><a name="hjelp"></a>Hjelp for hjelp</h2>
<p>Skriv eit ord i søkjefeltet øvst og trykk Enter for å finne det i hjelpa. Lenkjer i teksten
fører til emna.</p>
</body></html>)";

// Help text with a search field above it. WA_DeleteOnClose destroys the window when the user
// closes it, so ShowHelp has to test m_helpWindow and build a new one when the old is gone. The
// named anchors in kHelpText are the targets ShowHelp scrolls to.
class THelpWindow : public QWidget {
 public:
  explicit THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Hjelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    find = new QLineEdit(this);
    find->setPlaceholderText(QStringLiteral("Søk etter emne"));
    browser = new QTextBrowser(this);
    browser->setHtml(QString::fromUtf8(kHelpText));
    layout->addWidget(find);
    layout->addWidget(browser);
    // The search runs forward from the text cursor, so pressing Enter again finds the next hit. On
    // a miss the cursor moves to the start and the search is tried once more, which wraps past the
    // end; a word that is not in the text leaves the cursor at the start.
    connect(find, &QLineEdit::returnPressed, this, [this] {
      if (!browser->find(find->text())) {
        browser->moveCursor(QTextCursor::Start);
        browser->find(find->text());
      }
    });
    resize(520, 420);
  }
  QLineEdit* find;
  QTextBrowser* browser;
};

// Splits at the first bar. "Slett|Slett eller blank ut feltet" has the bar at index 5, so the tool
// tip is "Slett" and the status tip is the rest. Without a bar, or with nothing after it, both
// tips get the short text.
void SetHint(QAction* action, const QString& text) {
  // "caption|hint": the short part as the tool tip, the long part in the status bar.
  const int bar = text.indexOf(u'|');
  const QString shortPart = bar < 0 ? text : text.left(bar);
  const QString longPart = bar < 0 ? QString() : text.mid(bar + 1);
  action->setToolTip(shortPart);
  action->setStatusTip(longPart.isEmpty() ? shortPart : longPart);
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

TFormMain::TFormMain(const TOxaMainWindowContext& context, QWidget* parent) : QMainWindow(parent), m_context(context) {
  // The controller is a precondition: it is dereferenced a few lines below when the context brings
  // no services, and again for the metadata and table images.
  OXA_ASSERT(m_context.MetaController != nullptr);
  setObjectName(QStringLiteral("FormMain"));
  // The window deletes itself once a close is accepted, so the code that creates it must not
  // delete it or use the pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(m_context.ApplicationTitle);
  // Services given in the context win; the controller's are only the fallback. The result is
  // stored in the window's own copy of the context.
  if (!m_context.DBServices) m_context.DBServices = m_context.MetaController->GetDBServices();
  m_settings = m_context.Settings;
  // Without a register in the context, one is opened on a session of its own, so committing the
  // layout does not commit work pending on the main session. If there are no services either,
  // m_settings stays null: ReadSettings then uses its defaults and WriteSettings does nothing.
  if (!m_settings && m_context.DBServices) m_settings = CreateDBRegisterOnOwnSession(*m_context.DBServices);
  // The order matters. Menus and toolbars hang up the action objects made here, and the client
  // area connects the window actions to the MDI area. The handlers connected in BuildActions
  // mention bars and menus that do not exist yet, which works because they look them up when
  // triggered.
  BuildActions();
  BuildMenus();
  BuildToolBars();
  BuildClientArea();
  BuildStatusBar();
  // MergeActiveChildMenu uses m_merger without a null test, so it must exist before the first
  // child window is activated.
  m_merger = std::make_unique<widgets::TMenuMerger>(menuBar());

  auto services = Services();
  // Administration only for the roles that administer; the server refuses the rest anyway.
  const bool admin = services && (services->IsRoleEnabled(QStringLiteral("DEVELOPER")) ||
                                  services->IsRoleEnabled(QStringLiteral("OXAR_LOKALADM")));
  // A menu is hidden from the bar through its menuAction; hiding the QMenu itself would only close
  // the popup.
  MenuAdministration->menuAction()->setVisible(admin);
  // Needs the role and the version control object, because ActionAdminModulesExecute asserts that
  // the object is there.
  ActionAdminModules->setEnabled(admin && m_context.ModuleVersionControl);
  ActionAdminSendBroadcastMessage->setEnabled(admin);
  // Must follow BuildMenus: the table entries are inserted ahead of the first entry already in the
  // start menu.
  AddApplicationMenuItems();
  InitializeNavigator();
  // Only a user with a navigator catalogue has one to bring up to date.
  ActionNavigatorPreferences->setEnabled(NavigatorCatalogue() != nullptr);
  BuildListDialogs();
  BuildListButtons();
  // An optional hook for the caller, run when the navigator and list dialogs are set up but before
  // the stored layout is applied. ReadSettings comes last because it sets the visibility of bars,
  // splitter and status bar, which must all exist.
  if (m_context.InitializeNavigator) m_context.InitializeNavigator(this);
  ReadSettings();
}

TFormMain::~TFormMain() {
  // The task bar and the MDI area are child widgets, destroyed by the base class after this body.
  // Detaching them here, while both are alive, keeps the bar from following an area that is being
  // torn down. The merger is likewise released while the menu bar still exists.
  if (m_taskBar) m_taskBar->SetMdiArea(nullptr);
  m_merger.reset();
}

void TFormMain::BuildActions() {
  // Creates a plain action owned by the window. An empty key leaves the shortcut unset.
  auto make = [this](const QString& name, const QString& text, const QKeySequence& key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    // The shortcuts act whether or not their menu shows.
    addAction(a);
    return a;
  };
  // Does the same registration for actions of special classes, which the caller has to construct.
  // Being generic, it returns the concrete pointer type, so the result fits a member of that
  // class.
  auto edit = [this](auto* a, const QString& name, const QString& text, const QKeySequence& key) {
    a->setObjectName(name);
    a->setText(text);
    if (!key.isEmpty()) a->setShortcut(key);
    addAction(a);
    return a;
  };
  ActionExplorer = make(QStringLiteral("StartActionExplorer"), QStringLiteral("&Utforsker"));
  OxaListActionOpenList = make(QStringLiteral("OxaListActionOpenList"), QStringLiteral("&Åpne..."));
  // With the explorer, saving goes through the save dialog into a list; the search window with
  // the focus takes it.
  if (m_context.DirectoryController) {
    ActionSaveInList = new TOxaDirectoryContentObjectSaveAction(this);
    ActionSaveInList->setObjectName(QStringLiteral("ActionSaveInList"));
    ActionSaveInList->setText(QStringLiteral("Lagre i liste ..."));
    addAction(ActionSaveInList);
  } else {
    ActionSaveInList = make(QStringLiteral("ActionSaveInList"), QStringLiteral("Lagre i liste ..."));
  }
  // Disabled until a search window with the focus takes it; the dialog needs the list session.
  ActionOpenListDialog = new TOxaListOpenDialogAction(this);
  ActionOpenListDialog->setObjectName(QStringLiteral("ActionOpenListDialog"));
  ActionOpenListDialog->setText(QStringLiteral("Åpne &liste..."));
  ActionOpenListDialog->setEnabled(false);
  addAction(ActionOpenListDialog);
  // The dialog is made only when there is a list session to read from; the action itself exists
  // either way, so menus can hold it unconditionally.
  if (m_context.ListSession && m_context.MetaController) {
    m_listOpenDialog = new TOxaDBListOpenDialog(this);
    m_listOpenDialog->setObjectName(QStringLiteral("OxaDBListOpenDialog"));
    m_listOpenDialog->SetSession(m_context.ListSession);
    m_listOpenDialog->SetMetaController(m_context.MetaController);
    m_listOpenDialog->SetTitle(QStringLiteral("Åpne liste"));
    ActionOpenListDialog->SetDialog(m_listOpenDialog);
  }
  ActionSetPassword = make(QStringLiteral("ActionSetPassword"), QStringLiteral("Endre &passord"));
  ActionExit = make(QStringLiteral("ActionExit"), QStringLiteral("&Avslutt"));
  ActionUndo = edit(new TOxaActionUndo(this), QStringLiteral("ActionUndo"), QStringLiteral("&Gjør om"),
                    QKeySequence(Qt::CTRL | Qt::Key_Z));
  ActionRedo = edit(new TOxaActionRedo(this), QStringLiteral("ActionRedo"), QStringLiteral("&Angre gjør om"),
                    QKeySequence(Qt::CTRL | Qt::Key_Y));
  ActionCut = edit(new TOxaActionCut(this), QStringLiteral("ActionCut"), QStringLiteral("Klipp &ut"),
                   QKeySequence(Qt::CTRL | Qt::Key_X));
  ActionCopy = edit(new TOxaActionCopy(this), QStringLiteral("ActionCopy"), QStringLiteral("&Kopier"),
                    QKeySequence(Qt::CTRL | Qt::Key_C));
  ActionPaste = edit(new TOxaActionPaste(this), QStringLiteral("ActionPaste"), QStringLiteral("&Lim inn"),
                     QKeySequence(Qt::CTRL | Qt::Key_V));
  ActionClear = edit(new TOxaActionClear(this), QStringLiteral("ActionClear"), QStringLiteral("&Slett"),
                     QKeySequence(Qt::Key_Delete));
  ActionSelectAll = edit(new TOxaActionSelectAll(this), QStringLiteral("ActionSelectAll"), QStringLiteral("&Velg alle"),
                         QKeySequence(Qt::CTRL | Qt::Key_A));
  // Edit keys belong to the focused control first; the menu and the buttons still reach them.
  for (QAction* a : {ActionUndo, ActionRedo, ActionCut, ActionCopy, ActionPaste, ActionClear, ActionSelectAll})
    a->setShortcutContext(Qt::WidgetShortcut);
  ActionViewNavigator = make(QStringLiteral("ActionViewNavigator"), QStringLiteral("Vis &navigator"));
  ActionViewToolButtons = make(QStringLiteral("ActionViewToolButtons"), QStringLiteral("Vis &funksjonsknapper"));
  ActionViewWindowButtons = make(QStringLiteral("ActionViewWindowButtons"), QStringLiteral("Vis &vindusknapper"));
  ActionViewStatusBar = make(QStringLiteral("ActionViewStatusBar"), QStringLiteral("Vis &statusfelt"));
  // Qt flips the check mark of a checkable action before it sends triggered. The handlers ignore
  // that mark, toggle the real visibility and let ArrangeBars set the mark from the result.
  for (QAction* a : {ActionViewNavigator, ActionViewToolButtons, ActionViewStatusBar}) a->setCheckable(true);
  ActionNavigatorPreferences = make(QStringLiteral("ActionNavigatorPreferences"),
                                    QStringLiteral("ActionNavigatorPreferences"));
  ActionAdminUsers = make(QStringLiteral("ActionAdminUsers"), QStringLiteral("&Brukere .."));
  ActionAdminModules = make(QStringLiteral("ActionAdminModules"), QStringLiteral("&Moduler .."));
  ActionAdminSendBroadcastMessage = make(QStringLiteral("ActionAdminSendBroadcastMessage"),
                                         QStringLiteral("Send driftsmelding..."));
  ActionDisplayDeveloperAid = make(QStringLiteral("ActionDisplayDeveloperAid"),
                                   QStringLiteral("ActionDisplayDeveloperAid"),
                                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
  ActionReloadViewers = make(QStringLiteral("ActionReloadViewers"), QStringLiteral("ActionReloadViewers"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
  ActionResetMessages = make(QStringLiteral("ActionResetMessages"), QStringLiteral("ActionResetMessages"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
  ActionViewStopWatch = make(QStringLiteral("ActionViewStopWatch"), QStringLiteral("ActionViewStopWatch"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
  ActionWindowCascade = make(QStringLiteral("WindowCascade"), QStringLiteral("Over&lappe"));
  ActionWindowTileHorizontal = make(QStringLiteral("WindowTileHorizontal"), QStringLiteral("Ordne &horisontalt"));
  ActionWindowTileVertical = make(QStringLiteral("WindowTileVertical"), QStringLiteral("Ordne &vertikalt"));
  ActionWindowArrangeIcons = make(QStringLiteral("WindowArrange"), QStringLiteral("Ordne &ikoner"));
  ActionWindowClose = make(QStringLiteral("WindowClose"), QStringLiteral("&Lukk"));
  ActionWindowMinimizeAll = make(QStringLiteral("WindowMinimizeAll"), QStringLiteral("&Minimaliser alle"));
  ActionHelpContents = make(QStringLiteral("HelpContents"), QStringLiteral("&Innhold"));
  ActionHelpTopicSearch = make(QStringLiteral("HelpTopicSearch"), QStringLiteral("&Søk etter emne"));
  ActionHelpOnHelp = make(QStringLiteral("HelpOnHelp"), QStringLiteral("Hjelp &for hjelp"));
  ActionVersionInfo = make(QStringLiteral("ActionVersionInfo"), QStringLiteral("&Om..."));
  ActionSQLWindow = make(QStringLiteral("ActionSQLWindow"), QStringLiteral("SQL-vindu"));
  // The window's own keys for stepping a viewer: sideways, beside the viewer's Alt+Down and Alt+Up.
  ActionNextObject = edit(new TOxaObjectViewerActionNextObject(this), QStringLiteral("ActionNextObject"),
                          QStringLiteral("Neste objekt"), QKeySequence(Qt::ALT | Qt::Key_Right));
  ActionPreviousObject = edit(new TOxaObjectViewerActionPreviousObject(this), QStringLiteral("ActionPreviousObject"),
                              QStringLiteral("Forrige objekt"), QKeySequence(Qt::ALT | Qt::Key_Left));

  SetHint(ActionCopy, QStringLiteral("Kopier|Kopier"));
  SetHint(ActionCut, QStringLiteral("Klipp ut|Klipp ut"));
  SetHint(ActionClear, QStringLiteral("Slett|Slett eller blank ut feltet"));
  SetHint(ActionPaste, QStringLiteral("Lim inn|Lim inn"));
  SetHint(ActionUndo, QStringLiteral("Gjør om|Gjør om siste endring"));
  SetHint(ActionRedo, QStringLiteral("Angre gjør om|Angre gjør om"));
  SetHint(ActionSelectAll, QStringLiteral("Velg alle|Velg alle objekter"));
  SetHint(OxaListActionOpenList, QStringLiteral("Åpne|Åpne liste eller søkeskjema"));
  SetHint(ActionSaveInList, QStringLiteral("Lagre i liste|Lagre data i ny eller eksisterende liste"));
  SetHint(ActionViewStatusBar, QStringLiteral("Vis statusfelt"));
  SetHint(ActionViewNavigator, QStringLiteral("Vis navigator"));
  SetHint(ActionViewToolButtons, QStringLiteral("Vis funksjonsknapper"));
  SetHint(ActionViewWindowButtons, QStringLiteral("Vis vindusknapper"));
  SetHint(ActionSetPassword, QStringLiteral("Endre passord"));
  SetHint(ActionWindowCascade, QStringLiteral("Overlappande vindauge"));
  SetHint(ActionWindowTileHorizontal, QStringLiteral("Ordne vindauga horisontalt"));
  SetHint(ActionWindowTileVertical, QStringLiteral("Ordne vindauga vertilkalt"));

  // Lists and the explorer's dialogs come with the explorer; without it they are not offered.
  OxaListActionOpenList->setEnabled(false);
  if (!m_context.DirectoryController) ActionSaveInList->setEnabled(false);
  ActionExplorer->setEnabled(m_context.DirectoryController != nullptr);
  // No user administration exists in this program; the item stays, disabled.
  ActionAdminUsers->setEnabled(false);

  // Leaves through close(), so the exit command passes the same checks in closeEvent as the
  // window's close button.
  connect(ActionExit, &QAction::triggered, this, &QWidget::close);
  connect(ActionExplorer, &QAction::triggered, this, [this] { Run([this] { NewExplorerWindow(); }); });
  connect(ActionSetPassword, &QAction::triggered, this,
          [this] { Run([this] { Services()->ShowChangePasswordDialog(); }); });
  connect(ActionViewNavigator, &QAction::triggered, this, [this] { SetNavigatorVisible(!NavigatorVisible()); });
  connect(ActionViewToolButtons, &QAction::triggered, this, [this] {
    // The first toolbar decides for all three. Should one of the others have a different state,
    // the next toggle brings them back in step.
    const bool show = !ToolBarButtons->isVisible();
    for (QToolBar* bar : {ToolBarButtons, ToolBarWindows, ToolBarLists}) bar->setVisible(show);
    ArrangeBars();
  });
  connect(ActionViewStatusBar, &QAction::triggered, this, [this] {
    statusBar()->setVisible(!statusBar()->isVisible());
    ArrangeBars();
  });
  connect(ActionViewWindowButtons, &QAction::triggered, this, [this] { ArrangeBars(); });
  // The command sits in the very menu it toggles, and that menu starts hidden, so the shortcut
  // Ctrl+Alt+D is what brings it up the first time.
  connect(ActionDisplayDeveloperAid, &QAction::triggered, this,
          [this] { MenuDeveloper->menuAction()->setVisible(!MenuDeveloper->menuAction()->isVisible()); });
  connect(ActionViewStopWatch, &QAction::triggered, this, [this] { Run([] { StopWatch().ShowResults(); }); });
  connect(ActionReloadViewers, &QAction::triggered, this, [this] { ActionReloadViewersExecute(); });
  connect(ActionResetMessages, &QAction::triggered, this, [this] { ActionResetMessagesExecute(); });
  connect(ActionAdminModules, &QAction::triggered, this, [this] { ActionAdminModulesExecute(); });
  connect(ActionAdminSendBroadcastMessage, &QAction::triggered, this,
          [this] { ActionAdminSendBroadcastMessageExecute(); });
  connect(ActionVersionInfo, &QAction::triggered, this, [this] { ActionVersionInfoExecute(); });
  connect(ActionNavigatorPreferences, &QAction::triggered, this, [this] { ActionNavigatorPreferencesExecute(); });
  connect(ActionHelpContents, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("innhold")); });
  connect(ActionHelpTopicSearch, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("emne")); });
  connect(ActionHelpOnHelp, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("hjelp")); });
  connect(ActionSQLWindow, &QAction::triggered, this,
          [this] { Run([this] { AddMDIChild(new TOXAFormSQL(*Services())); }); });
}

void TFormMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  // Adds a menu to the bar and tags it with a merge group for combining it with a child window's
  // menus. The menus are added in ascending group order: 0, 1, 3, and then 50 for the rest. Those
  // sharing 50 keep the order in which they are added here.
  auto menu = [bar](const QString& name, const QString& title, int group) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(name);
    widgets::SetMenuMergeGroup(m, group);
    return m;
  };
  MenuFile = menu(QStringLiteral("MenuFile"), QStringLiteral("&Arkiv"), 0);
  MenuFile->addAction(ActionExplorer);
  MenuFile->addSeparator();
  MenuFile->addAction(OxaListActionOpenList);
  MenuFile->addAction(ActionOpenListDialog);
  MenuFile->addAction(ActionSaveInList);
  MenuFile->addSeparator();
  MenuFile->addAction(ActionSetPassword);
  MenuFile->addSeparator();
  MenuFile->addAction(ActionExit);
  MenuEdit = menu(QStringLiteral("MenuEdit"), QStringLiteral("&Rediger"), 1);
  MenuEdit->addActions({ActionUndo, ActionRedo});
  MenuEdit->addSeparator();
  MenuEdit->addActions({ActionCut, ActionCopy, ActionPaste, ActionClear});
  MenuEdit->addSeparator();
  MenuEdit->addAction(ActionSelectAll);
  MenuView = menu(QStringLiteral("MenuView"), QStringLiteral("V&is"), 3);
  MenuView->addActions({ActionViewNavigator, ActionViewToolButtons, ActionViewWindowButtons, ActionViewStatusBar});
  ActionViewWindowButtons->setVisible(false);
  MenuSettings = menu(QStringLiteral("MenuSettings"), QStringLiteral("Inn&stillinger"), 50);
  MenuSettings->addAction(ActionNavigatorPreferences);
  MenuSettings->menuAction()->setVisible(false);
  MenuAdministration = menu(QStringLiteral("MenuAdministration"), QStringLiteral("A&dministrasjon"), 50);
  MenuAdministration->addAction(ActionAdminUsers);
  MenuAdministration->addSeparator();
  MenuAdministration->addAction(ActionAdminModules);
  MenuAdministration->addSeparator();
  MenuAdministration->addAction(ActionAdminSendBroadcastMessage);
  MenuDeveloper = menu(QStringLiteral("MenuDeveloper"), QStringLiteral("&Developer"), 50);
  MenuDeveloper->addAction(ActionDisplayDeveloperAid);
  MenuDeveloper->addSeparator();
  MenuDeveloper->addActions({ActionReloadViewers, ActionResetMessages, ActionViewStopWatch});
  MenuDeveloper->menuAction()->setVisible(false);
  MenuWindow = menu(QStringLiteral("MenuWindow"), QStringLiteral("&Vindu"), 50);
  MenuWindow->addActions({ActionWindowCascade, ActionWindowTileHorizontal, ActionWindowTileVertical});
  // The list of windows is rebuilt each time the menu opens, so titles and check marks are current
  // without tracking windows as they open, close or get renamed.
  connect(MenuWindow, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
  MenuHelp = menu(QStringLiteral("MenuHelp"), QStringLiteral("&Hjelp"), 50);
  MenuHelp->addActions({ActionHelpContents, ActionHelpTopicSearch, ActionHelpOnHelp});
  MenuHelp->addSeparator();
  MenuHelp->addAction(ActionVersionInfo);

  // The start menu: the model's tables by category and a few commands, opened by the start
  // button at the head of the task bar.
  m_startMenu = new QMenu(this);
  m_startMenu->setObjectName(QStringLiteral("StartMenu"));
  QAction* explore = m_startMenu->addAction(QStringLiteral("Utforskar"));
  // Forwards to ActionExplorer rather than repeating its handler, so both entries open an explorer
  // in the same way.
  connect(explore, &QAction::triggered, ActionExplorer, &QAction::trigger);
  m_startMenu->addSeparator();
  QMenu* maintenance = m_startMenu->addMenu(QStringLiteral("Vedlikehald"));
  maintenance->addAction(QStringLiteral("Registrer applikasjon"))->setEnabled(false);
  maintenance->addAction(QStringLiteral("Registrer modul..."))->setEnabled(false);
  m_startMenu->addAction(ActionSetPassword);
  m_startMenu->addSeparator();
  m_startMenu->addAction(ActionExit);
}

void TFormMain::PopupStartMenu() {
  // The menu belongs to a bar at the top of the window: it drops down from the button, and Qt
  // keeps it on the screen.
  m_startMenu->popup(m_startButton->mapToGlobal(QPoint(0, m_startButton->height())));
}

// Puts the model's tables at the head of the start menu. The metadata must be active, which the
// assertion checks before the model is read.
void TFormMain::AddApplicationMenuItems() {
  OXA_ASSERT(m_context.MetaController->GetActive());
  auto model = m_context.MetaController->GetMetaData();
  // BuildMenus has already filled the menu, so this is "Utforskar". A separator goes in ahead of
  // it, and the categories and tables are then inserted ahead of the separator. The result reads:
  // submenus, tables, separator, "Utforskar" and the other commands. With no root category just
  // the separator is added.
  QAction* first = m_startMenu->actions().value(0);
  QAction* separator = m_startMenu->insertSeparator(first);
  if (TOxaMetaData_TableCategory* root = model->GetRootCategory()) AddCategoryItems(m_startMenu, root, separator);
}

// Fills one menu from one category, submenus first and then the category's own tables, and calls
// itself for each submenu. Entries go ahead of the given action; null means append, which is what
// a new, empty submenu needs.
void TFormMain::AddCategoryItems(QMenu* menu, TOxaMetaData_TableCategory* category, QAction* before) {
  TOxaImageListImages* images = m_context.MetaController->GetSmallTableImages();
  for (int i = 0; i < category->SubCategoryCount(); ++i) {
    TOxaMetaData_TableCategory* sub = category->GetSubCategory(i);
    // A subcategory that reports no tables is dropped together with whatever lies below it, so no
    // empty submenu appears.
    if (!sub->HasTables()) continue;
    auto* subMenu = new QMenu(sub->NAVN(), menu);
    menu->insertMenu(before, subMenu);
    AddCategoryItems(subMenu, sub, nullptr);
  }
  for (int i = 0; i < category->TableCount(); ++i) {
    TOxaMetaData_Table* table = category->GetTable(i);
    auto* item = new QAction(table->DISPLAY_NAVN(), menu);
    // The image index comes from the metadata and may lie outside the list. With 10 images, 0 to 9
    // give an icon; -1 or 10 leaves the entry as text.
    if (images && table->ImageIndex() >= 0 && table->ImageIndex() < images->Count())
      item->setIcon(images->Icon(table->ImageIndex()));
    item->setData(table->TABELL_ID());
    menu->insertAction(before, item);
    // The handler keeps the table's id, not its pointer, and looks the table up when clicked. The
    // menu therefore does not depend on the model's objects staying alive, and an id that is no
    // longer found makes the click do nothing.
    connect(item, &QAction::triggered, this, [this, id = table->TABELL_ID()] {
      Run([this, id] {
        TOxaMetaData_Table* t = m_context.MetaController->GetMetaData()->FindTableByID(id);
        if (!t) return;
        m_context.MetaController->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(t, nullptr));
      });
    });
  }
}

void TFormMain::BuildToolBars() {
  ToolBarButtons = addToolBar(QStringLiteral("ToolBarButtons"));
  ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
  // The bars hold the same action objects as the menus, so a change of enabled state, text or hint
  // shows in both places.
  ToolBarButtons->addActions({ActionCut, ActionCopy, ActionPaste});
  ToolBarButtons->addSeparator();
  ToolBarButtons->addActions({ActionUndo, ActionRedo});
  ToolBarButtons->addSeparator();
  ToolBarButtons->addAction(ActionClear);
  ToolBarWindows = addToolBar(QStringLiteral("ToolBarWindows"));
  ToolBarWindows->setObjectName(QStringLiteral("ToolBarWindows"));
  ToolBarWindows->addActions({ActionWindowCascade, ActionWindowTileVertical, ActionWindowTileHorizontal});
  ToolBarLists = addToolBar(QStringLiteral("ToolBarLists"));
  ToolBarLists->setObjectName(QStringLiteral("ToolBarLists"));
  ToolBarLists->addActions({OxaListActionOpenList, ActionSaveInList});
  for (QToolBar* bar : {ToolBarButtons, ToolBarWindows, ToolBarLists}) {
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

// Lays out the middle of the window as a column: a row with the start button and the task bar, and
// below it a splitter with the navigator to the left of the MDI area.
void TFormMain::BuildClientArea() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The start button heads the task bar, where the open windows' buttons follow.
  auto* taskRow = new QWidget(central);
  taskRow->setObjectName(QStringLiteral("TaskBarRow"));
  auto* taskLayout = new QHBoxLayout(taskRow);
  taskLayout->setSpacing(0);
  m_startButton = new QToolButton(taskRow);
  m_startButton->setObjectName(QStringLiteral("StartButton"));
  m_startButton->setText(QStringLiteral("Start"));
  m_startButton->setToolTip(QStringLiteral("Tabellane og kommandoane til programmet"));
  m_startButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_startButton->setAutoRaise(true);
  // As high as the window buttons beside it.
  m_startButton->setFixedHeight(widgets::TllTaskBar::kButtonHeight);
  connect(m_startButton, &QToolButton::clicked, this, [this] { PopupStartMenu(); });
  taskLayout->setContentsMargins(widgets::TllTaskBar::kGap, 0, 0, 0);
  taskLayout->addWidget(m_startButton, 0, Qt::AlignVCenter);
  m_taskBar = new widgets::TllTaskBar(taskRow);
  m_taskBar->SetFlat(true);
  // The stretch of 1 gives the task bar the rest of the row, while the start button keeps its own
  // width.
  taskLayout->addWidget(m_taskBar, 1);
  layout->addWidget(taskRow);
  m_splitter = new QSplitter(Qt::Horizontal, central);
  m_splitter->setObjectName(QStringLiteral("Splitter"));
  // Lets a pane be dragged down to width 0, the state that the splitterMoved handler below reads
  // as a hidden navigator.
  m_splitter->setChildrenCollapsible(true);
  m_navigator = new QWidget(m_splitter);
  m_navigator->setObjectName(QStringLiteral("NavigatorPanel"));
  auto* navLayout = new QVBoxLayout(m_navigator);
  navLayout->setContentsMargins(0, 0, 0, 0);
  m_outBar = new TOxaDirectoryDCOutBar(m_navigator);
  m_outBar->setObjectName(QStringLiteral("OxaDirectoryDCOutBar"));
  m_outBar->SetExecuteOnClick(true);
  m_outBar->SetHideDirectories(true);
  m_outBar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_outBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = OutBarPopupMenuPopup();
    // The menu is filled when asked for, and an empty one is not popped up.
    if (!menu->isEmpty()) menu->popup(m_outBar->mapToGlobal(at));
  });
  m_outBar->setAcceptDrops(true);
  // Lets eventFilter take drags over the bar before the bar sees them. From here on the filter can
  // be called while m_mdiArea is still null, which is why it tests for that.
  m_outBar->installEventFilter(this);
  navLayout->addWidget(m_outBar);
  m_mdiArea = new QMdiArea(m_splitter);
  m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
  m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The order fixes the indexes: navigator 0, MDI area 1. The stretch factor, the splitterMoved
  // handler and the size lists here and in SetNavigatorVisible all rely on it.
  m_splitter->addWidget(m_navigator);
  m_splitter->addWidget(m_mdiArea);
  // Extra width goes to the MDI area when the window grows; the navigator keeps its size.
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setSizes({kNavigatorWidth, 800});
  // A navigator dragged shut counts as hidden, as one hidden by the command.
  connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
    // Sizes of {0, 1000} mean hidden, {1, 999} still count as shown. The flag has to be set here
    // because a navigator dragged shut is not hidden as far as Qt is concerned.
    m_navigatorShown = m_splitter->sizes().value(0) > 0;
    ArrangeBars();
  });
  layout->addWidget(m_splitter, 1);
  setCentralWidget(central);
  // The task bar was created before the MDI area, so the two are joined only now.
  m_taskBar->SetMdiArea(m_mdiArea);
  connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { MergeActiveChildMenu(); });
  // The child windows are children of the viewport, not of the QMdiArea itself, so their removal
  // is seen there.
  m_mdiArea->viewport()->installEventFilter(this);

  // These connections are made here and not in BuildActions because the MDI area is their receiver
  // and did not exist then.
  connect(ActionWindowCascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
  connect(ActionWindowArrangeIcons, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
  connect(ActionWindowTileHorizontal, &QAction::triggered, this, [this] { TileWindows(Qt::Horizontal); });
  connect(ActionWindowTileVertical, &QAction::triggered, this, [this] { TileWindows(Qt::Vertical); });
  connect(ActionWindowClose, &QAction::triggered, m_mdiArea, &QMdiArea::closeActiveSubWindow);
  connect(ActionWindowMinimizeAll, &QAction::triggered, this, [this] {
    for (QMdiSubWindow* w : MDIChildren()) w->showMinimized();
  });
}

void TFormMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  // Panel 0 shows the hint for the command under the pointer, 1 the program's file name and 2 the
  // user and database. The first two get fixed widths from StatusBarResize; the stretch of 1 lets
  // the third take what is left.
  for (int i = 0; i < 3; ++i) {
    m_panels[i] = new QLabel(bar);
    m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // Plain text keeps a name or hint containing markup characters from being rendered as rich
    // text.
    m_panels[i]->setTextFormat(Qt::PlainText);
    m_panels[i]->setFrameShape(QFrame::Panel);
    m_panels[i]->setFrameShadow(QFrame::Sunken);
    bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
  }
  m_panels[1]->setText(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  if (auto services = Services())
    m_panels[2]->setText(services->GetLogonUsername() + QStringLiteral("@") + services->GetLogonDatabase());
  // Installed after the loop, since a resize leads to StatusBarResize, which dereferences the
  // panels.
  bar->installEventFilter(this);
}

// Valid indexes are 0 to 2; others, such as -1 or 3, give null rather than reading outside the
// array.
QLabel* TFormMain::StatusPanel(int index) const { return index >= 0 && index < 3 ? m_panels[index] : nullptr; }

// Half the bar for hints and a third for the file name. At a width of 1000 that is 500 and 333
// pixels by integer division, leaving about a sixth, less margins, for the user and database.
void TFormMain::StatusBarResize() {
  const int w = statusBar()->width();
  m_panels[0]->setFixedWidth(w / 2);
  m_panels[1]->setFixedWidth(w / 3);
}

// ---- Settings -----------------------------------------------------------------------------------

void TFormMain::ReadSettings() {
  // A first start (no layout stored) fills the screen: the window's own default, two thirds of the
  // screen, leaves a newcomer a cramped explorer and search window.
  bool maximized = true, statusVisible = true, toolsVisible = true, navigator = true;
  // Each flag is replaced only if its property exists, and the reads go in order. If the third
  // read throws, the first two keep their stored values and the last two stay true.
  if (m_settings) {
    try {
      if (m_settings->PropertyExists(kMaximized)) maximized = m_settings->ReadAsBoolean(kMaximized);
      if (m_settings->PropertyExists(kViewStatusBar)) statusVisible = m_settings->ReadAsBoolean(kViewStatusBar);
      if (m_settings->PropertyExists(kViewToolButtons)) toolsVisible = m_settings->ReadAsBoolean(kViewToolButtons);
      if (m_settings->PropertyExists(kViewNavigator)) navigator = m_settings->ReadAsBoolean(kViewNavigator);
    } catch (const std::exception& e) {
      // A layout that cannot be read leaves the defaults; the user still gets a window.
      HandleException(e);
    }
  }
  if (maximized) {
    // The screen's size as the normal size too: a display without a window manager leaves the
    // maximised state to the program.
    if (QScreen* shown = screen()) setGeometry(shown->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  statusBar()->setVisible(statusVisible);
  for (QToolBar* bar : {ToolBarButtons, ToolBarWindows, ToolBarLists}) bar->setVisible(toolsVisible);
  // Sets both the flag and the splitter sizes; ArrangeBars then brings the check marks in line
  // with the state just applied.
  SetNavigatorVisible(navigator);
  ArrangeBars();
}

// Stores the layout and commits it once at the end, after the flags and the navigator's own
// settings. An exception from a write skips the commit; closeEvent wraps the call so that this
// does not stop the closing.
void TFormMain::WriteSettings() {
  if (!m_settings) return;
  m_settings->WriteAsBoolean(kMaximized, isMaximized());
  m_settings->WriteAsBoolean(kViewNavigator, NavigatorVisible());
  // isHidden tells whether the bar itself was hidden. isVisible would also be false when the main
  // window is not showing, and a wanted bar would then be stored as switched off.
  m_settings->WriteAsBoolean(kViewStatusBar, !statusBar()->isHidden());
  m_settings->WriteAsBoolean(kViewToolButtons, !ToolBarButtons->isHidden());
  WriteNavigatorSettings();
  CommitDBRegister(*m_settings);
}

// Answers from the flag and not from the widget, because a navigator dragged to width 0 is still a
// visible widget to Qt.
bool TFormMain::NavigatorVisible() const { return m_navigatorShown; }

// Shows or hides the navigator and divides the splitter to match. Showing goes back to
// kNavigatorWidth, so a width the user had dragged to is not kept across hiding, and a navigator
// dragged shut opens again.
void TFormMain::SetNavigatorVisible(bool visible) {
  m_navigatorShown = visible;
  m_navigator->setVisible(visible);
  // Before the first layout the splitter may report a tiny width. The lower limit leaves at least
  // 200 pixels for the MDI area and keeps the second size positive. For a width of 1000, hidden
  // gives {0, 1000} and shown gives {kNavigatorWidth, 1000 - kNavigatorWidth}.
  const int total = std::max(m_splitter->width(), kNavigatorWidth + 200);
  if (visible) m_navigator->resize(kNavigatorWidth, m_navigator->height());
  m_splitter->setSizes({visible ? kNavigatorWidth : 0, total - (visible ? kNavigatorWidth : 0)});
}

// Sets the check marks from the actual state, so it must be called after each change of
// visibility. setChecked does not send triggered, so the toggle handlers that call this are not
// started again.
void TFormMain::ArrangeBars() {
  ActionViewStatusBar->setChecked(!statusBar()->isHidden());
  ActionViewToolButtons->setChecked(!ToolBarButtons->isHidden());
  ActionViewNavigator->setChecked(NavigatorVisible());
}

// ---- MDI children ---------------------------------------------------------------------------------

QList<QMdiSubWindow*> TFormMain::MDIChildren() const {
  QList<QMdiSubWindow*> children;
  // Creation order stays the same when the user switches windows, which keeps the numbers in the
  // Window menu steady. Subwindows without an inner widget are left out.
  for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
    if (w->widget()) children << w;
  return children;
}

// Opens an explorer as a child window. It brings its own frame, so there is no addSubWindow call
// here as in AddMDIChild. ActionExplorer is disabled when there is no directory controller, which
// the assertion requires.
TOxaDirectoryExplorer* TFormMain::NewExplorerWindow() {
  OXA_ASSERT(m_context.DirectoryController != nullptr);
  auto* explorer = new TOxaDirectoryExplorer(this);
  explorer->SetDirectoryController(m_context.DirectoryController);
  explorer->SetOptions(eoStatusBar | eoToolBar | eoTreeView | eoSingleWindowBrowsing | eoMenu);
  explorer->SetOnObjectOperation([this](QObject* sender, TOxaDirectoryContentObject* node,
                                        TOxaDirectoryOperation* operation,
                                        bool& handled) { OnObjectOperation(sender, node, operation, handled); });
  explorer->Frame()->show();
  explorer->show();
  FitMDIChild(qobject_cast<QMdiSubWindow*>(explorer->Frame()));
  return explorer;
}

// Wraps a widget in a subwindow that takes ownership of it. Both are shown explicitly, since
// addSubWindow does not show a window by itself, and the size is fitted afterwards.
QMdiSubWindow* TFormMain::AddMDIChild(QWidget* window) {
  QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
  window->show();
  sub->show();
  FitMDIChild(sub);
  return sub;
}

// Gives the merger the active child's menu bar, or null when no child is active. It runs on
// activation and once more after a child has been removed.
void TFormMain::MergeActiveChildMenu() {
  QMdiSubWindow* active = m_mdiArea->activeSubWindow();
  m_merger->Merge(active ? widgets::WindowMenuBar(active->widget()) : nullptr);
}

void TFormMain::FillWindowMenu() {
  // The entries from the last opening are taken out first. deleteLater lets a handler of such an
  // action that may still be on the stack finish before the action goes.
  for (QAction* a : m_windowListActions) {
    MenuWindow->removeAction(a);
    a->deleteLater();
  }
  m_windowListActions.clear();
  const QList<QMdiSubWindow*> children = MDIChildren();
  if (children.isEmpty()) return;
  // The separator is kept in the same list, so it is removed with the entries next time; with no
  // child windows neither is added.
  m_windowListActions << MenuWindow->addSeparator();
  int n = 0;
  for (QMdiSubWindow* w : children) {
    // The second window, titled "Liste", becomes "&2 Liste" and is picked with the key 2. The
    // title is inserted last, so a "%1" inside it stays plain text. From the tenth on the key is
    // the first digit, which the first window also uses.
    QAction* a = MenuWindow->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == m_mdiArea->activeSubWindow());
    // The child may be closed between the opening of the menu and the click. The QPointer is then
    // null and the click does nothing.
    connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(w)] {
      if (!sub) return;
      // A hidden or minimised window has to be brought back before it can be activated; one that
      // is shown maximised skips this and keeps its state.
      if (sub->isHidden() || sub->isMinimized()) sub->showNormal();
      m_mdiArea->setActiveSubWindow(sub);
    });
    m_windowListActions << a;
  }
}

// Divides the area evenly among the windows that are visible and not minimised, in creation order.
void TFormMain::TileWindows(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* w : MDIChildren())
    if (w->isVisible() && !w->isMinimized()) shown << w;
  if (shown.isEmpty()) return;
  const QRect area = m_mdiArea->viewport()->rect();
  const int n = int(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = shown[i];
    // A maximised subwindow has its geometry governed by the area, so it is restored before a new
    // one is set.
    if (w->isMaximized()) w->showNormal();
    // Horizontally: the windows one above the other, each the full width; vertically: side by side.
    if (orientation == Qt::Horizontal) w->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
    else w->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
  }
}

// Closes the child windows, newest first, and throws if one of them stays open, for instance
// because it refused. Callers rely on the exception to stop what they meant to do next.
void TFormMain::CloseAllWindows() {
  const QList<QMdiSubWindow*> children = MDIChildren();
  for (int i = int(children.size()) - 1; i >= 0; --i)
    if (children[i]) children[i]->close();
  // A closed window may be deleted through a DeferredDelete event, which processEvents alone can
  // leave pending. Sending these explicitly removes such windows before the check below and before
  // the viewers are unregistered.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  bool anyOpen = false;
  // A window still counts as open when it is showing or minimised; a hidden one counts as closed
  // even if it remains in the area's list.
  for (QMdiSubWindow* w : MDIChildren())
    if (!w->isHidden() || w->isMinimized()) anyOpen = true;
  if (anyOpen) throw Exception(QStringLiteral("Kan ikke lukke alle vindu"));
  // Reached only when no window is left open, so viewers are not unregistered while one of them
  // may still be in use.
  if (m_context.UnRegisterViewers) m_context.UnRegisterViewers();
}

bool TFormMain::Run(const std::function<void()>& command) { return RunHandled(command); }

bool TFormMain::AskCloseAllWindows() {
  const int answer = ShowDialogWithMemory(QStringLiteral("Initialiser fremviserer"), mtConfirmation,
                                          QStringLiteral("Denne operasjonen vil lukke alle vindu."), {},
                                          {QStringLiteral("&Avbryt"), QStringLiteral("&Lukk vindu")}, 0, 0, QString());
  // The answer is the button's position in the list above: 0 is "Avbryt", 1 is "Lukk vindu".
  // Changing the order of the buttons means changing this number too.
  return answer == 1;
}

// The whole effect lies in CloseAllWindows, which ends by calling UnRegisterViewers.
void TFormMain::ActionReloadViewersExecute() {
  if (!AskCloseAllWindows()) return;
  Run([this] { CloseAllWindows(); });
}

void TFormMain::ActionAdminModulesExecute() {
  if (!AskCloseAllWindows()) return;
  Run([this] {
    // Throws if a window stays open, which ends the command before the module dialog appears.
    CloseAllWindows();
    OXA_ASSERT(m_context.ModuleVersionControl != nullptr);
    // The dialog is a child of this window, so one made earlier is found and used again instead of
    // a second being created.
    auto* dialog = findChild<TVersionControlDlg*>();
    if (!dialog) dialog = new TVersionControlDlg(this, m_context.ModuleVersionControl);
    dialog->Execute();
  });
}

void TFormMain::ActionResetMessagesExecute() {
  const int answer = ShowDialogWithMemory(QStringLiteral("Vis meldinger"), mtConfirmation,
                                          QStringLiteral("Vil du vise alle tidlegere skjulte meldinger?"), {},
                                          {QStringLiteral("&Vis meldinger"), QStringLiteral("&Avbryt")}, 0, 1,
                                          QString());
  // Here the confirming button stands first, so 0 means yes, unlike in AskCloseAllWindows.
  if (answer == 0) Run([] { ClearDialogMemory(kHiddenMessagesKey); });
}

// Asks for the text and sends it. A blank message is dropped by SendBroadcastMessage, which
// returns false; that result is not shown to the user.
void TFormMain::ActionAdminSendBroadcastMessageExecute() {
  TBroadcastMessageDialog dialog(this);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return;
  Run([this, &dialog] {
    // Held in a local variable so that the wait state lasts for the sending and ends on leaving
    // the block, also when an exception is thrown.
    auto wait = TOxaWaitManager::CreateWait();
    SendBroadcastMessage(*Services(), dialog.Message->toPlainText());
  });
}

void TFormMain::ActionVersionInfoExecute() {
  Run([this] {
    TFormVersionInfo window(SplashPicture(), this);
    // The program's title, as the main window's; the application's own name is its short name.
    window.setWindowTitle(m_context.ApplicationTitle);
    ExecModalDialog(window);
  });
}

// Opens the help window, or reuses the one already open, and scrolls to an anchor. The callers
// pass "innhold", "emne" and "hjelp", which must match the anchor names in kHelpText.
void TFormMain::ShowHelp(const QString& anchor) {
  // dynamic_cast is used because THelpWindow has no Q_OBJECT macro and qobject_cast needs one. A
  // null pointer gives null here, and a new window is built.
  auto* help = dynamic_cast<THelpWindow*>(m_helpWindow.data());
  if (!help) {
    help = new THelpWindow(this);
    m_helpWindow = help;
  }
  help->browser->scrollToAnchor(anchor);
  help->show();
  help->raise();
  // "emne" belongs to the topic search command, so the cursor goes straight to the search field.
  if (anchor == QStringLiteral("emne")) help->find->setFocus();
}

// ---- Events -------------------------------------------------------------------------------------

bool TFormMain::event(QEvent* event) {
  // Handled here and not passed on: the default handling would show the tip as a temporary
  // message, which hides the panels. An empty tip, sent when the pointer leaves a command, clears
  // the panel.
  if (event->type() == QEvent::StatusTip) {
    // The long part of the hint into the first panel.
    m_panels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  // The isVisible test leaves out the moves and resizes during construction, such as the geometry
  // set in ReadSettings.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()) m_sizeMove.Seen();
  return QMainWindow::event(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // Explorer objects dropped on the navigator bar (outside a group's list) become groups.
  if (watched == m_outBar && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
    auto* e = static_cast<QDragMoveEvent*>(event);
    // The proposed action is accepted only when the drag carries explorer nodes. Returning true in
    // both cases keeps the bar from judging the drag itself.
    if (!DraggedExplorerNodes(DropSourceOf(e->mimeData(), e->source())).empty()) e->acceptProposedAction();
    return true;
  }
  if (watched == m_outBar && event->type() == QEvent::Drop) {
    auto* e = static_cast<QDropEvent*>(event);
    QList<TOxaDirectoryContentObject*> dropped;
    for (TOxaDirectoryContentObject* node : DraggedExplorerNodes(DropSourceOf(e->mimeData(), e->source())))
      dropped << node;
    // A failure while the groups are made is reported inside RunHandled, and the drop is still
    // accepted and ends here.
    RunHandled([&] { OxaDirectoryDCOutBarDragDrop(dropped); });
    e->acceptProposedAction();
    return true;
  }
  // Events of the navigator bar while the client area is still being built.
  if (!m_mdiArea || !m_panels[0]) return QMainWindow::eventFilter(watched, event);
  // The resize is only observed; it goes on to the base class below, so the status bar lays itself
  // out as usual.
  if (watched == statusBar() && event->type() == QEvent::Resize) StatusBarResize();
  // The event arrives while the child is still being removed. A zero timer puts the merge off
  // until control is back in the event loop, when the active window has settled. With this window
  // as its context, the timer is dropped if the window is destroyed first.
  if (watched == m_mdiArea->viewport() && event->type() == QEvent::ChildRemoved)
    QTimer::singleShot(0, this, [this] { MergeActiveChildMenu(); });
  return QMainWindow::eventFilter(watched, event);
}

// Decides whether the program may close. A refusal at one of the steps leaves the window open with
// the event ignored; the layout is written only after the last point where that can happen.
void TFormMain::closeEvent(QCloseEvent* event) {
  // Once a close has been accepted, a further one goes directly to the base class and neither
  // closes windows nor writes settings again.
  if (m_closing) return QMainWindow::closeEvent(event);
  try {
    CloseAllWindows();
  } catch (const std::exception& e) {
    HandleException(e);
    event->ignore();
    return;
  }
  // CloseAllWindows treats hidden children as closed. This second pass closes what is still in the
  // list, and the loop after it checks once more, since closing can bring a window back.
  for (QMdiSubWindow* w : MDIChildren()) w->close();
  QCoreApplication::processEvents();
  for (QMdiSubWindow* w : MDIChildren()) {
    if (!w->isHidden() || w->isMinimized()) {
      event->ignore();
      return;
    }
  }
  // The help window is a top-level window, not an MDI child, so the passes above do not reach it.
  if (m_helpWindow) m_helpWindow->close();
  // The layout is committed on the register's own session; a failure is told, and the window
  // closes all the same.
  RunHandled([this] { WriteSettings(); });
  // Set after the last possible refusal, so that a close that was turned down starts from the top
  // next time.
  m_closing = true;
  event->accept();
}

// ---- Broadcast ------------------------------------------------------------------------------------

TBroadcastMessageDialog::TBroadcastMessageDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BroadcastMessageDialog"));
  setWindowTitle(QStringLiteral("Driftsmelding"));
  setMinimumSize(430, 320);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Husk at denne meldinga går til alle som har applikasjonen åpen!"), this);
  label->setWordWrap(true);
  layout->addWidget(label);
  Message = new QPlainTextEdit(this);
  Message->setObjectName(QStringLiteral("Message"));
  layout->addWidget(Message, 1);
  auto* buttons = new QDialogButtonBox(this);
  btnSend = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
  // The message goes to everyone, so a stray Enter should cancel and not send. Inside the text
  // field Enter just makes a new line.
  btnCancel->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Sends the text through a database procedure. It returns false, without opening a connection,
// when nothing is left after trimming, as with " \n "; it returns true after the commit, and a
// database error is thrown on to the caller.
bool SendBroadcastMessage(IOxaDBServices& services, const QString& text) {
  const QString message = text.trimmed();
  if (message.isEmpty()) return false;
  // A session of its own: the notice leaves at the commit, which must not commit what the user has
  // pending on the main session. The text is a bound value, never part of the statement.
  std::shared_ptr<IOxaDBServices> own = services.CloneConnection();
  // Declared after the session it runs on, so it is destroyed before that session is released.
  db::Query query(MustGetDBSession(own.get()));
  query.setSql(QStringLiteral("call oxa_session_info.send_broadcast_message(:melding)"));
  query.declareVariable(QStringLiteral("melding"), db::DataType::Text);
  query.setVariable(QStringLiteral("melding"), message);
  try {
    query.execute();
    own->Commit();
  } catch (...) {
    // The rollback runs inside RunHandled so that a failure in it cannot replace the first
    // exception, which is the one rethrown.
    RunHandled([&] { own->Rollback(); });
    throw;
  }
  return true;
}

// ---- Main routine -----------------------------------------------------------------------------------

QMainWindow* CreateMainWindow(const TOxaMainWindowContext& context) { return new TFormMain(context); }

// Shows the main window and runs the event loop, returning its exit code. The caller must already
// have created the QApplication, since widgets cannot be built without one.
int MainRoutine(const TOxaMainWindowContext& context, const QString& caption) {
  QApplication::setApplicationDisplayName(context.ApplicationTitle);
  // Not deleted here: the window destroys itself on closing, so the pointer must not be used after
  // exec has returned.
  auto* window = new TFormMain(context);
  // Replaces the title set in the constructor when the caller gives a caption; an empty caption
  // keeps the application title.
  window->setWindowTitle(caption.isEmpty() ? context.ApplicationTitle : caption);
  // The sessions name themselves in the database, so that an administrator sees who is who.
  if (auto services = window->Services())
    if (db::Session* session = FindDBSession(services.get()))
      session->setModuleName(context.ApplicationTitle + QStringLiteral(" - Hovudsesjon"));
  // The list session is optional. It gets a different suffix from the main session, so the two can
  // be told apart when both belong to the same user.
  if (context.ListSession)
    context.ListSession->setModuleName(context.ApplicationTitle + QStringLiteral(" - Listesesjon"));
  window->show();
  return QApplication::exec();
}

}  // namespace oxa
