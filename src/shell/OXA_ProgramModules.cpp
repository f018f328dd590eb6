#include "OXA_ProgramModules.h"

#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>

#include "F_BekreftOperasjon.h"
#include "F_NyObjektRedigering.h"
#include "F_ReferanseTabellRedigering.h"
#include "F_SearchTreeLayoutEditor.h"
#include "L1DebugWindow.h"
#include "L1StopWatch.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXAF_DMain_Imp.h"
#include "OXAF_FMain.h"
#include "OXAF_FSplash.h"
#include "OXAF_UViewerDefinitions_Imp.h"
#include "OXA_ApplicationInfo.h"
#include "OXA_Basis.h"
#include "OXA_CursorsLoad.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_DoaSessionMonitor.h"
#include "OXA_DynamicModuleVersionControl_Imp.h"
#include "OXA_ExplorerDB.h"
#include "OXA_ExplorerDBFilters.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Operations.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_QuerySystem.h"
#include "OXA_Reports.h"
#include "OXA_Treeview.h"
#include "Oxa_Actions.h"
#include "Oxa_ClipBrd.h"
#include "Oxa_MultiObjectViewer.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/AccessTexts.h"
#include "db/LogOnAhead.h"
#include "db/Session.h"
#include "widgets/FileDialogFolders.h"
#include "widgets/PanelCacheStyle.h"
#include "widgets/QtTexts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <cstdio>

namespace oxa {

namespace {

TOxaMainRoutine g_mainRoutine;
TOxaMainWindowCheckHook g_mainWindowCheckHook;
bool g_startupCheck = false;

const QString kStartupCheckOption = QStringLiteral("--startup-check");
const QString kMainWindowCheckOption = QStringLiteral("--main-window-check");
const QString kOpenOption = QStringLiteral("--open");
const QString kShowObjectOption = QStringLiteral("--show-object");
bool g_mainWindowCheck = false;
const QString kApplicationTitle = QStringLiteral("OXA samlingsforvaltning");

// The saved lists: the explorer root the data module sets up, and the dialogs' filters.
void InitSavedLists() {
  InitOXA_ListCursors();
  SetExplorerRootMaker([](TOXA_MetaController* controller, db::Session* listSession) {
    return CreateExplorerRoot(controller, listSession, kApplicationTitle);
  });
  InitOXA_ExplorerDBFilters();
}

void FinalizeSavedLists() {
  FinalizeOXA_ExplorerDBFilters();
  SetExplorerRootMaker({});
}

void printLine(FILE* stream, const QString& text);

// In a main-window check: once the window has opened what it was asked to and no search runs any
// more, one line tells what it shows, and the window closes, which ends the program.
void ReportMainWindowWhenSettled(QMainWindow* window) {
  auto* timer = new QTimer(window);
  auto* waited = new QElapsedTimer();
  waited->start();
  QObject::connect(timer, &QTimer::timeout, window, [window, timer, waited] {
    bool searching = false;
    for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) searching = searching || w->IsSearching();
    if (searching && waited->elapsed() < 60000) return;
    timer->stop();
    delete waited;
    if (g_mainWindowCheckHook) g_mainWindowCheckHook(window);
    printLine(stdout, DescribeMainWindow(window));
    window->close();
  });
  timer->start(200);
}

// The main routine: the main window over what the data module set up. Without a loaded model
// there is nothing to show; the start-up has already said why.
int RunMainWindow() {
  TOXAFdmMain* module = FdmMain();
  if (!module || !module->TheMetaController || !module->TheMetaController->GetActive() ||
      !module->TheMetaController->GetMetaData()) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle,
                    QStringLiteral("Metadata ble ikke lastet, og programmet kan ikke vise hovedvinduet. "
                                   "Programmet avsluttes."),
                    QMessageBox::Ok);
    ExecModalDialog(box);
    return 1;
  }
  TOxaMainWindowContext context;
  context.MetaController = module->TheMetaController;
  context.ListSession = module->listSession;
  context.DirectoryController = module->OxaDirectoryController;
  context.ModuleVersionControl = module->OxaModuleVersionControl;
  context.UnRegisterViewers = [module] { module->UnRegisterViewers(); };
  context.Settings = module->GetDBRegister();
  context.ApplicationTitle = kApplicationTitle;
  // Once the main window is up and shown, the splash goes; a newcomer starts in the explorer,
  // where the data sources are, opened as the user's own command would open it. Then the objects
  // named with --open are opened as from the explorer; with --show-object their search windows
  // show their rows and their first object.
  const bool explorer = context.DirectoryController != nullptr;
  const QStringList paths = OpenOptionPaths(QCoreApplication::arguments());
  const bool showObject = QCoreApplication::arguments().contains(kShowObjectOption);
  context.InitializeNavigator = [explorer, paths, showObject](QMainWindow* window) {
    QPointer<QMainWindow> guarded(window);
    QTimer::singleShot(0, window, [guarded, explorer, paths, showObject] {
      FreeSplashScreen();
      if (!guarded || !explorer) return;
      if (auto* action = guarded->findChild<QAction*>(QStringLiteral("StartActionExplorer"))) action->trigger();
      for (const QString& path : paths)
        if (guarded) RunHandled([&] { OpenExplorerPath(guarded, path); });
      auto report = [guarded] {
        if (g_mainWindowCheck && guarded) ReportMainWindowWhenSettled(guarded);
      };
      if (showObject && guarded) ShowFocusedObjects(guarded, report);
      else report();
    });
  };
  return MainRoutine(context);
}

void InitMainWindow() {
  SetStopWatchProcessorSpeed();
  SetMainRoutine(RunMainWindow);
}

void printLine(FILE* stream, const QString& text) {
  std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stream);
}

// In a start-up check nobody is there to answer: every dialog is answered with its cancel (or
// closed), and what it said goes to the error output.
void answerDialogsUnattended(QDialog& dialog) {
  QString text = dialog.windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text += QStringLiteral(": ") + box->text();
  printLine(stderr, QStringLiteral("dialog: ") + text);
  dialog.setResult(QDialog::Rejected);
}

// What a start-up check reports: the model, the enabled roles and the viewer connections.
bool reportStartup() {
  TOXAFdmMain* module = FdmMain();
  if (!module || !module->TheMetaController || !module->TheMetaController->GetActive() ||
      !module->TheMetaController->GetMetaData()) {
    printLine(stderr, QStringLiteral("oppstart: metadata ble ikke lastet"));
    return false;
  }
  QString roles;
  try {
    roles = module->mainSession->enabledRoles().join(u',');
  } catch (const std::exception& e) {
    roles = QStringLiteral("?");
  }
  const int connections = OxaTableViewerConnectionList() ? OxaTableViewerConnectionList()->Count() : 0;
  const int packages = OxaLoadablePackageList() ? OxaLoadablePackageList()->Count() : 0;
  printLine(stdout, QStringLiteral("oppstart: ferdig; applikasjon=%1; tabeller=%2; roller=%3; viewerkoplingar=%4; "
                                   "pakker=%5; listesesjon=%6")
                        .arg(module->TheMetaController->ApplicationID)
                        .arg(module->TheMetaController->GetMetaData()->TableCount())
                        .arg(roles)
                        .arg(connections)
                        .arg(packages)
                        .arg(module->listSession->isConnected() ? QStringLiteral("ja") : QStringLiteral("nei")));
  return true;
}

}  // namespace

QStringList OpenOptionPaths(const QStringList& arguments) {
  QStringList paths;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == kOpenOption) paths << arguments[++i];
  return paths;
}

void EndProgramForRestart() {
  if (QThread::currentThread()->loopLevel() == 0) throw EOxaProgramEnd{0};
  // Each modal window's own loop returns first, so that whoever opened it goes on normally.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) widget->close();
    // A window that refused to close does not keep the program: the restarter is waiting.
    QCoreApplication::exit(0);
  });
}

void SetMainRoutine(TOxaMainRoutine routine) { g_mainRoutine = std::move(routine); }
void SetMainWindowCheckHook(TOxaMainWindowCheckHook hook) { g_mainWindowCheckHook = std::move(hook); }
bool HasMainRoutine() { return static_cast<bool>(g_mainRoutine); }
bool IsStartupCheck() { return g_startupCheck; }

const std::vector<TOxaProgramModule>& ProgramModules() {
  // The order the modules start in; they end in the reverse order. A module that holds a database
  // session must start after the session monitor, so that it has let go of its session before the
  // monitor ends.
  static const std::vector<TOxaProgramModule> modules = {
      // The foundation and the query system.
      {"L1basis", InitL1basis, FinalizeL1basis},
      {"OXA_Basis", InitOXA_Basis, FinalizeOXA_Basis},
      {"L1misc", InitL1misc, FinalizeL1misc},
      {"L1StopWatch", InitL1StopWatch, FinalizeL1StopWatch},
      {"L1DebugWindow", InitL1DebugWindow, FinalizeL1DebugWindow},
      {"OXA_QuerySystem_Imp", InitOXA_QuerySystem_Imp, FinalizeOXA_QuerySystem},
      // The program does not wait for the alert listener's logon: no alert is due before the
      // start-up is done.
      {"OXA_DoaSessionMonitor",
       [] {
         InitSessionMonitor();
         SetSessionMonitorListensInBackground(true);
       },
       FinalizeSessionMonitor},
      {"AccessTexts", [] { db::initAccessTexts(); }, nullptr},
      {"Oxa_ClipBrd", InitOxa_ClipBrd, FinalizeOxa_ClipBrd},
      {"OXA_MetaController", nullptr, FinalizeOXA_MetaController},
      {"OXA_GraphicSymbols", nullptr, FinalizeOXA_GraphicSymbols},
      {"OXA_MetaData", nullptr, FinalizeOXA_MetaData},
      {"OXA_MetaData_Operations", InitOXA_MetaData_Operations, FinalizeOXA_MetaData_Operations},
      {"OXA_Package_MetaData_Pakke", InitOXA_Package_MetaData_Pakke, FinalizeOXA_Package_MetaData_Pakke},
      {"OXA_DOAMetaController_Layouts", InitOXA_DOAMetaControllerLayouts, [] { SetFieldLayoutManagerMaker({}); }},
      {"OXA_Reports_Imp", InitOXA_Reports, FinalizeOXA_Reports},
      {"OXA_Treeview_Imp", InitOXA_Treeview_Imp, FinalizeOXA_Treeview_Imp},
      {"OXA_ApplicationInfo", nullptr, FinalizeOXA_ApplicationInfo},
      {"Oxa_Actions", InitOxa_Actions, FinalizeOxa_Actions},
      {"Oxa_MultiObjectViewer", InitOxa_MultiObjectViewer, FinalizeOxa_MultiObjectViewer},
      {"F_SearchTreeLayoutEditor", InitF_SearchTreeLayoutEditor, FinalizeF_SearchTreeLayoutEditor},
      {"F_ReferanseTabellRedigering", InitF_ReferanseTabellRedigering, FinalizeF_ReferanseTabellRedigering},
      // The application shell.
      {"OXAF_FSplash", InitOXAF_FSplash, FinalizeOXAF_FSplash},
      // The saved lists start before the data module reads its explorer root.
      {"OXA_ExplorerDB", InitSavedLists, FinalizeSavedLists},
      {"OXAF_DMain", InitOXAF_DMain, FinalizeOXAF_DMain},
      {"OXAF_UViewerDefinitions", InitOXAF_UViewerDefinitions, FinalizeOXAF_UViewerDefinitions},
      {"OXAF_FMain", InitMainWindow, nullptr},
      {"Oxa_StandardBrowseImplementation", InitOxa_StandardBrowseImplementation,
       FinalizeOxa_StandardBrowseImplementation},
      {"OXA_CursorsLoad", InitOXA_CursorsLoad, nullptr},
      // The viewer packages: those of the program's package folder, loaded and registered.
      {"RegisterStaticPackages", RegisterStaticPackages, nullptr},
  };
  return modules;
}

bool InstallQtTranslations() { return widgets::InstallQtTexts(); }

int RunProgram(int argc, char** argv) {
  // The logon the command line gives starts before anything else: the server checks it while the
  // program makes its application object and splash screen.
  {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    StartLogOnAhead(arguments);
  }
  QApplication application(argc, argv);
  widgets::UsePanelCache();
  InstallQtTranslations();
  widgets::InstallFileDialogFolders();
  QCoreApplication::setOrganizationName(QStringLiteral("OXA"));
  QCoreApplication::setApplicationName(QStringLiteral("OXA"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("OXA"));
  g_startupCheck = QCoreApplication::arguments().contains(kStartupCheckOption);
  g_mainWindowCheck = QCoreApplication::arguments().contains(kMainWindowCheckOption);
  // Whoever runs the program in its own process and answers its dialogs keeps doing so.
  if ((g_startupCheck || g_mainWindowCheck) && !GetDialogResponder()) SetDialogResponder(answerDialogsUnattended);
  // A restart after an upgrade ends the program in order instead of leaving at once.
  if (!TOxaModuleVersionControl::HasRestartTerminator())
    TOxaModuleVersionControl::SetRestartTerminator([](qint64) { EndProgramForRestart(); });

  const std::vector<TOxaProgramModule>& modules = ProgramModules();
  size_t started = 0;
  int exitCode = 0;
  PreloadStaticPackages();
  try {
    for (; started < modules.size(); ++started) {
      if (modules[started].Initialize) modules[started].Initialize();
    }
    if (g_startupCheck) {
      exitCode = reportStartup() ? 0 : 1;
    } else if (g_mainRoutine) {
      exitCode = g_mainRoutine();
    }
  } catch (const EOxaProgramEnd& end) {
    exitCode = end.ExitCode;
    // The module that ended the program has started as far as its finalisation is concerned.
    if (started < modules.size()) ++started;
  } catch (const std::exception& e) {
    // Beyond every handler of the modules: said once, and the program ends in order.
    printLine(stderr, QString::fromUtf8(e.what()));
    exitCode = 1;
    if (started < modules.size()) ++started;
  }
  g_mainRoutine = {};
  db::cancelLogOnAhead();
  ReleasePreloadedPackages();
  while (started > 0) {
    --started;
    try {
      if (modules[started].Finalize) modules[started].Finalize();
    } catch (const std::exception& e) {
      printLine(stderr, QString::fromUtf8(e.what()));
    }
  }
  SetDialogResponder({});
  return exitCode;
}

}  // namespace oxa
