#include "OXAF_DMain_Imp.h"

#include "L1DebugWindow.h"
#include "L1misc.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXAF_UViewerDefinitions_Imp.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DoaSessionMonitor.h"
#include "OXA_DynamicModuleVersionControl_Imp.h"
#include "OXA_Explorer_Imp.h"
#include "OXA_GUIController.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_InterfacedMetaControllerImp.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_PostofficeImp.h"
#include "OXA_ProgramModules.h"
#include "OXA_SessionPool.h"
#include "Oxa_DBregister.h"
#include "db/DbError.h"
#include "db/LogOnAhead.h"
#include "db/Query.h"
#include "db/Session.h"
#include "widgets/LogonDialog.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <cstdio>
#include <atomic>
#include <future>
#include <thread>

namespace oxa {

namespace {

TOXAFdmMain* g_fdmMain = nullptr;
TOxaExplorerRootMaker g_explorerRootMaker;

QString messageOf(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->message();
  return QString::fromUtf8(e.what());
}

// The user, password and database of the logon switch: "user/password@database", or
// "user@database", whose password libpq takes from the user's password file. False when the value
// is neither.
bool parseLogonSwitch(const QString& value, QString* user, QString* password, QString* database) {
  if (ParseLogonString(value, user, password, database)) return true;
  const qsizetype at = value.indexOf(u'@');
  const qsizetype slash = value.indexOf(u'/');
  if (at <= 0 || (slash >= 0 && slash < at)) return false;
  *user = value.left(at);
  password->clear();
  *database = value.mid(at + 1);
  return !database->isEmpty();
}

}  // namespace

void StartLogOnAhead(const QStringList& arguments) {
  if (HasHandedOverLogon()) return;
  QString user, password, database;
  if (!parseLogonSwitch(GetCommandLineSwitchValue(arguments, QStringLiteral("u"), QStringLiteral("-/"), true), &user,
                        &password, &database))
    return;
  if (!widgets::refusedLogonDatabase(database).isEmpty()) return;
  db::startLogOnAhead(user, password, database);
}

namespace {

// The list session logs on, and takes the main session's roles and schema, on a thread of its own
// while the main session goes on with the start-up: each is a round of the server's work (a
// logon, a role set) that need not wait for the other. What fails there is done again, with the
// question to retry, by CloneSession on the calling thread.
class TListSessionLogon {
 public:
  TListSessionLogon(db::Session* source, db::Session* target) : m_source(source), m_target(target) {
    source->copySettingsTo(*target);
    m_worker = std::thread([this, settings = m_settings.get_future()]() mutable {
      try {
        m_target->logOn();
        const auto [roles, schema] = settings.get();
        m_target->setCurrentSchema(schema);
        if (!roles.isEmpty()) m_target->setRoles(roles);
        m_ready = true;
      } catch (...) {
        // Done again below.
      }
    });
  }
  ~TListSessionLogon() {
    handOver({}, {}, false);
    if (m_worker.joinable()) m_worker.join();
    // A start-up that ended before the list session was wanted leaves it logged off, as it was.
    if (!m_finished && m_target->isConnected()) {
      try {
        m_target->logOff();
      } catch (...) {
      }
    }
  }
  TListSessionLogon(const TListSessionLogon&) = delete;
  TListSessionLogon& operator=(const TListSessionLogon&) = delete;

  // The main session's roles and schema, once it has enabled them.
  void takeSettings() {
    const TOxaSessionSettings settings = ReadSessionSettings(m_source);
    handOver(settings.Roles, settings.Schema, true);
  }

  // Waits for the worker; the list session is then ready, or made ready here.
  void finish() {
    m_finished = true;
    handOver({}, {}, false);
    if (m_worker.joinable()) m_worker.join();
    if (m_ready && m_target->isConnected()) {
      ReRegisterSession(m_target);
      return;
    }
    if (m_target->isConnected()) m_target->logOff();
    CloneSession(m_source, m_target);
  }

 private:
  void handOver(const QString& roles, const QString& schema, bool given) {
    if (m_handedOver) return;
    m_handedOver = true;
    if (given) {
      m_settings.set_value({roles, schema});
    } else {
      m_settings.set_exception(std::make_exception_ptr(Exception(QStringLiteral("Oppstarten ble avbrutt"))));
    }
  }

  db::Session* m_source;
  db::Session* m_target;
  std::promise<std::pair<QString, QString>> m_settings;
  bool m_handedOver = false;
  bool m_finished = false;
  std::atomic<bool> m_ready{false};
  std::thread m_worker;
};

bool dialogsCanBeShown() {
  // The minimal platform takes windows but shows them nowhere: a modal dialog there would wait for
  // an answer that never comes. An offscreen screen is a screen: keys and clicks reach it.
  if (QGuiApplication::platformName() == QStringLiteral("minimal")) return false;
  return QGuiApplication::primaryScreen() != nullptr;
}

// The language of the session by the user's language; empty for a language without one.
QString sessionLanguage() {
  switch (QLocale().language()) {
    case QLocale::English: return QStringLiteral("ENGLISH");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return QStringLiteral("NORWEGIAN");
    case QLocale::Swedish: return QStringLiteral("SWEDISH");
    default: return {};
  }
}

}  // namespace

TOXAFdmMain* FdmMain() { return g_fdmMain; }

void SetExplorerRootMaker(TOxaExplorerRootMaker maker) { g_explorerRootMaker = std::move(maker); }

// ---- Module ------------------------------------------------------------------------------------------

void InitOXAF_DMain() {
  DebugWindow().xBegin(QStringLiteral("Create OXAF_DMain"));
  g_fdmMain = new TOXAFdmMain(nullptr);
  DebugWindow().xEnd(QStringLiteral("Create OXAF_DMain"));
  SetApplication(g_fdmMain->ApplicationInterface());
  InitializeViewerDefinitions(g_fdmMain);
  DebugWindow().xBegin(QStringLiteral("Initialize OXAF_DMain"));
  g_fdmMain->Initialize(-1);
  DebugWindow().xEnd(QStringLiteral("Initialize OXAF_DMain"));
}

void FinalizeOXAF_DMain() {
  SetApplication(nullptr);
  delete g_fdmMain;
  g_fdmMain = nullptr;
}

// ---- Construction and destruction --------------------------------------------------------------------

TOXAFdmMain::TOXAFdmMain(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("OXAFdmMain"));
  Arguments = QCoreApplication::arguments();

  mainSession = new db::Session(this);
  mainSession->setObjectName(QStringLiteral("mainSession"));
  mainSession->setThreadSafe(true);
  // Clones copy the handler; the guard keeps a clone that outlives the module from calling it.
  QPointer<TOXAFdmMain> self(this);
  mainSession->setAfterLogOn([self](db::Session* session) {
    if (self) self->mainSessionAfterLogOn(session);
  });
  listSession = new db::Session(this);
  listSession->setObjectName(QStringLiteral("listSession"));

  PackageMetaData = new TOxaOraclePackage(this);
  PackageMetaData->setObjectName(QStringLiteral("PackageMetaData"));
  PackageMetaData->Session = mainSession;

  TheMetaController = new TOXA_DOAMetaController(this);
  TheMetaController->setObjectName(QStringLiteral("TheMetaController"));
  TheMetaController->ApplicationID = -1;
  TheMetaController->Session = mainSession;
  TheMetaController->GenericOperationsPackage = PackageMetaData;

  GUIController = new TOXAStandardGUIController(this);
  GUIController->setObjectName(QStringLiteral("GUIController"));
  GUIController->MetaController = TheMetaController;
  GUIController->OnCreateViewer = [this](TOxaMetaData_Table* table, TObjectViewerState state,
                                         IOXAObjectViewer*& viewer) {
    GUIControllerCreateViewer(table, state, viewer);
  };
  TheMetaController->GUIController = GUIController;

  OxaModuleVersionControl = new TOxaModuleVersionControl(this);
  OxaModuleVersionControl->setObjectName(QStringLiteral("OxaModuleVersionControl"));
  OxaModuleVersionControl->SetSession(mainSession);

  OxaDirectoryController = new TOxaDirectoryController(this);
  OxaDirectoryController->setObjectName(QStringLiteral("OxaDirectoryController"));

  m_postOffice = std::make_shared<TOXAPostOffice>();
  auto interfaced = std::make_shared<TOXAInterfacedMetaController>();
  interfaced->SetMetaController(TheMetaController);
  m_interfacedMetaController = interfaced;
  m_register = CreateDBRegister(mainSession);
  m_dbServices = CreateDBServices(mainSession, false);
  m_eventHandlers = std::make_shared<TOxaEventHandlers>();
  watchIdle();
}

TOXAFdmMain::~TOXAFdmMain() {
  const QString mark = QStringLiteral("TOXAFdmMain dør");
  DebugWindow().xBegin(mark);
  QObject::disconnect(m_idleConnection);
  UnRegisterViewers();
  m_postOffice.reset();
  m_eventHandlers.reset();

  // Everything that holds one of the sessions goes before the sessions, and all of it before the
  // session monitor: the explorer's tree (which reads on the list session), the loaded model and
  // its services, the register, the version control and the services.
  delete OxaDirectoryController;
  OxaDirectoryController = nullptr;
  if (TheMetaController->GetMetaData() && GetCurrentMetaData() == TheMetaController->GetMetaData())
    FinalizeOXA_MetaData();
  m_interfacedMetaController.reset();
  delete GUIController;
  GUIController = nullptr;
  delete TheMetaController;
  TheMetaController = nullptr;
  m_register.reset();
  delete OxaModuleVersionControl;
  OxaModuleVersionControl = nullptr;
  m_dbServices.reset();
  StopWindowSessions(mainSession);
  delete PackageMetaData;
  PackageMetaData = nullptr;
  delete listSession;
  listSession = nullptr;
  delete mainSession;
  mainSession = nullptr;
  DebugWindow().xEnd(mark);
}

std::shared_ptr<IOXAApplication> TOXAFdmMain::ApplicationInterface() {
  // Not counted: the module lives from its initialisation to its finalisation.
  return std::shared_ptr<IOXAApplication>(static_cast<IOXAApplication*>(this), [](IOXAApplication*) {});
}

// ---- Start-up ------------------------------------------------------------------------------------------

void TOXAFdmMain::Initialize(int defaultApplicationID) {
  // A logon made ahead that the main session did not take (another logon typed in the dialog, a
  // start-up that ended before it) is let go of.
  struct LetGoOfLogOnAhead {
    ~LetGoOfLogOnAhead() { db::cancelLogOnAhead(); }
  } letGo;
  try {
    // How long idle reading connections stay open, before the first session makes one.
    ApplyConnectionSettings();
    if (!logOn()) throw EOxaProgramEnd{0};
    TListSessionLogon listLogon(mainSession, listSession);
    checkVersion();
    enableRoles();
    listLogon.takeSettings();

    const QString applicationSwitch = GetCommandLineSwitchValue(Arguments, QStringLiteral("a"), QStringLiteral("-/"),
                                                                true);
    int applicationID = defaultApplicationID;
    if (!applicationSwitch.isEmpty()) {
      bool ok = false;
      applicationID = applicationSwitch.trimmed().toInt(&ok);
      if (!ok) throw Exception(QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(applicationSwitch));
    }
    TheMetaController->ApplicationID = applicationID;
    TheMetaController->SetActive(true);

    DebugWindow().xBegin(QStringLiteral("Laster inn bilder i OXAF_DMain"));
    for (TOxaImageListImages* images :
         {TheMetaController->GetSmallTableImages(), TheMetaController->GetLargeTableImages()}) {
      if (!images) continue;
      images->SetOverlay(6, 0);
      images->SetOverlay(2, 1);
      images->SetOverlay(3, 2);
    }
    DebugWindow().xEnd(QStringLiteral("Laster inn bilder i OXAF_DMain"));

    listLogon.finish();
    // Windows take their sessions ready, logged on in the background once the start-up is done.
    QTimer::singleShot(0, mainSession, [session = mainSession] { StartWindowSessions(session); });
    if (g_explorerRootMaker) {
      if (TOxaDirectoryObject* root = g_explorerRootMaker(TheMetaController, listSession))
        OxaDirectoryController->SetRoot(root);
    }

    RegisterAdvancedQueryHandling();
    LoadTableViewerConnections();
  } catch (const std::exception& e) {
    ShowMessage(messageOf(e));
  }
}

bool TOXAFdmMain::logOn() {
  QString user, password, database;
  bool given = false;
  // A restarted program gets its logon through the restart's private channel, never on its command
  // line; otherwise the "u" switch may name it.
  const TOxaRestartLogon handedOver = TakeHandedOverLogon();
  if (!handedOver.IsEmpty()) {
    user = handedOver.User;
    password = handedOver.Password;
    database = handedOver.Database;
    given = true;
  } else {
    given = parseLogonSwitch(GetCommandLineSwitchValue(Arguments, QStringLiteral("u"), QStringLiteral("-/"), true),
                             &user, &password, &database);
  }
  if (!given) {
    widgets::LogonDialog dialog(mainSession);
    if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
    return mainSession->isConnected();
  }
  mainSession->setLogonUsername(user);
  mainSession->setLogonPassword(password);
  mainSession->setLogonDatabase(database);
  // The database part names a service, or a host and database, never a user or password of its own.
  QString why = widgets::refusedLogonDatabase(database);
  if (why.isEmpty()) {
    try {
      mainSession->logOn();
      widgets::LogonHistory().add(user, database);
      return true;
    } catch (const db::DbError& e) {
      why = e.message();
    }
  }
  // A logon given to the program that fails is said on the error output, for whoever started it,
  // and to the user, who may log on in the logon dialog instead. Where no dialog can be shown the
  // program ends with an error.
  std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
  std::fflush(stderr);
  if (!dialogsCanBeShown()) throw EOxaProgramEnd{1};
  mainSession->setLogonPassword(QString());
  {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pålogging feilet"),
                    QStringLiteral("Påloggingen programmet ble startet med, feilet:\r\n\r\n%1\r\n\r\n"
                                   "Logg på i påloggingsvinduet.")
                        .arg(why),
                    QMessageBox::Ok);
    ExecModalDialog(box);
  }
  widgets::LogonDialog dialog(mainSession);
  // The given logon failed: a dialog that is cancelled leaves the program with an error.
  if (ExecModalDialog(dialog) != QDialog::Accepted || !mainSession->isConnected()) throw EOxaProgramEnd{1};
  return true;
}

void TOXAFdmMain::checkVersion() {
  try {
    TOxaModuleVersionControl& control = *OxaModuleVersionControl;
    if (!control.CheckForNewVersion()) {
      control.Disable();
      return;
    }
    const int answer = ShowDialogWithMemory(
        QStringLiteral("Oppgradering av applikasjonen"), mtConfirmation,
        QStringLiteral("Det er kommet en nyere versjon av applikasjonen. Vil du oppgradere til denne? \r\n"
                       "(Vi anbefaler *sterkt* at du oppgraderer!)"),
        {}, {QStringLiteral("&Oppgrader"), QStringLiteral("&Avbryt")}, 0, 1, QString());
    if (answer != 0) {
      control.Disable();
      return;
    }
    control.UpgradeOutdated();
    if (!control.RestartNeeded()) return;
    ShowDialogWithMemory(QStringLiteral("Omstart"), mtInformation,
                         QStringLiteral(
                             "Applikasjonen startes automatisk på nytt for at oppgraderingen skal ta effekt."),
                         {}, {QStringLiteral("&OK")}, 0, 0, kHiddenMessagesKey);
    DebugWindow().xBegin(QStringLiteral("RestartApplication"));
    control.RestartApplication(true, TOxaRestartLogon{mainSession->logonUsername(), mainSession->logonPassword(),
                                                      mainSession->logonDatabase()});
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowMessage(messageOf(e));
  }
}

void TOXAFdmMain::enableRoles() {
  m_dbServices->ExecuteSQL(QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"), true);
  // The routine switches the roles in the database; the session keeps what it switched to, also
  // across a rollback.
  const QString roles = m_dbServices->SelectString(QStringLiteral("select oxa_role_admin.get_enabled_roles()"));
  mainSession->setRoles(roles);
  // Nothing else is open yet: the switch is made permanent at once instead of lingering in an open
  // transaction.
  m_dbServices->Commit();
}

void TOXAFdmMain::mainSessionAfterLogOn(db::Session* session) {
  if (!session || !session->isConnected()) return;
  const QString language = sessionLanguage();
  if (language.isEmpty()) return;
  // The language is a setting of the session, made outside any transaction so that no rollback
  // takes it back; a database that refuses it must not stop the logon.
  try {
    db::BoundValue value;
    value.type = db::DataType::Text;
    value.isNull = false;
    value.bytes = language.toUtf8();
    session->executeRaw("select set_config('oxa.nls_language', $1, false)", {value});
  } catch (const std::exception& e) {
    DebugWindow().Warning(QStringLiteral("Klarte ikke å sette språket for sesjonen: ") + messageOf(e));
  }
}

// ---- The idle time ---------------------------------------------------------------------------------------

void TOXAFdmMain::watchIdle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (!dispatcher) return;
  // The loop is about to wait for the next message: the application is idle. A handler that is
  // not done gets another round as soon as the loop has looked at its messages.
  m_idleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
    if (m_idleWakePending) return;
    if (!ApplicationIdle()) {
      m_idleWakePending = true;
      QTimer::singleShot(0, this, [this] { m_idleWakePending = false; });
    }
  });
}

bool TOXAFdmMain::ApplicationIdle() {
  if (!m_eventHandlers) return true;
  return m_eventHandlers->NotifyIdle(QCoreApplication::instance());
}

TOxaHandlerId TOXAFdmMain::AddIdleHandler(TOxaIdleHandler handler) {
  return m_eventHandlers->AddIdleHandler(std::move(handler));
}

void TOXAFdmMain::RemoveIdleHandler(TOxaHandlerId id) { m_eventHandlers->RemoveIdleHandler(id); }

// ---- The change-notice alert -------------------------------------------------------------------------

void TOXAFdmMain::OracleEventEvent(QObject*, const QString&, const QVariantList& information) {
  if (information.isEmpty()) return;
  const QStringList fields = information.first().toString().split(u'#');
  if (fields.size() != 4) return;
  const auto toInt = [](const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) throw Exception(QStringLiteral("'%1' er ikke en gyldig heltallsverdi").arg(text));
    return value;
  };
  const int objectID = toInt(fields[0]);
  const int tableID = toInt(fields[2]);
  const QString word = fields[1].toUpper();
  TOXAPostOfficeOperation operation;
  if (word == QStringLiteral("INSERT")) operation = TOXAPostOfficeOperation::ooInsert;
  else if (word == QStringLiteral("UPDATE")) operation = TOXAPostOfficeOperation::ooUpdate;
  else if (word == QStringLiteral("DELETE")) operation = TOXAPostOfficeOperation::ooDelete;
  else throw Exception(Format(QStringLiteral("Ukjent databaseoperasjon [%s]"), {fields[1]}));
  m_postOffice->PostDatabaseMessage(objectID, tableID, fields[3], operation);
}

// ---- IOXAApplication ---------------------------------------------------------------------------------------

std::shared_ptr<IOXAPostOffice> TOXAFdmMain::GetPostOffice() { return m_postOffice; }

std::shared_ptr<IOXAMetaData> TOXAFdmMain::GetMetaData() {
  return TheMetaController ? TheMetaController->GetMetaData() : nullptr;
}

std::shared_ptr<IOxaDirectoryController> TOXAFdmMain::GetDirectoryController() {
  return OxaDirectoryController ? OxaDirectoryController->GetInterface() : nullptr;
}

std::shared_ptr<IOxaDBServices> TOXAFdmMain::GetDBServices() { return m_dbServices; }

std::unique_ptr<db::Session> TOXAFdmMain::NewSession() {
  auto session = std::make_unique<db::Session>();
  CloneSession(mainSession, session.get());
  return session;
}

void TOXAFdmMain::CopyMainSessionLogon(QObject* session) {
  auto* target = qobject_cast<db::Session*>(session);
  OXA_ASSERT_MSG(target != nullptr, QStringLiteral("CopyMainSessionLogon: ikke en databasesesjon"));
  CloneSession(mainSession, target);
}

bool TOXAFdmMain::SetOperationHandler(const QString& operationName, std::shared_ptr<IOxaOperationHandler> handler) {
  const std::shared_ptr<IOXAMetaData> model = GetMetaData();
  if (!model || !model->GetOperationSystem()) return false;
  const std::shared_ptr<IOxaOperations> operations = model->GetOperationSystem()->GetOperations();
  if (!operations) return false;
  bool found = false;
  for (int i = 0; i < operations->Count(); ++i) {
    const std::shared_ptr<IOxaOperation> operation = operations->GetItem(i);
    if (operation->GetName() != operationName) continue;
    operation->SetHandler(handler);
    found = true;
  }
  return found;
}

// ---- IOXAViewerRegistry ------------------------------------------------------------------------------------

void TOXAFdmMain::GUIControllerCreateViewer(TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& viewer) {
  OXA_ASSERT(table);
  viewer = CreateViewer(this, m_interfacedMetaController, QString(), table->TABELL_ID());
}

IOXAObjectViewer* TOXAFdmMain::CreateViewer(QObject* owner, const std::shared_ptr<IOXAMetaControllerEx>& metaController,
                                            const QString& viewerName, int tableID) {
  TOxaTableViewerConnectionList* connections = OxaTableViewerConnectionList();
  OXA_ASSERT(connections);
  if (connections->Count() == 0) LoadTableViewerConnections();
  OXA_ASSERT(metaController);
  TOXA_MetaController* controller = metaController->GetMetaController();
  TOxaTableViewerConnection* connection = connections->FindConnection(tableID, viewerName);
  if (!connection) return nullptr;
  return connection->CreateViewer(owner, controller, tableID);
}

void TOXAFdmMain::LoadTableViewerConnections() {
  OXA_ASSERT(TheMetaController && TheMetaController->GetActive());
  UnRegisterViewers();
  TOxaTableViewerConnectionList* connections = OxaTableViewerConnectionList();
  OXA_ASSERT(connections);

  struct Row {
    QString viewer;
    QString package;
    int priority;
  };
  QHash<int, QList<Row>> rowsByTable;
  {
    std::unique_ptr<db::Query> q = m_dbServices->OpenQuery(
        QStringLiteral("select tabell_id, viewer_id, pakke_id, prioritet from app__tabell_viewer "
                       "order by tabell_id, prioritet desc"));
    for (; !q->eof(); q->next())
      rowsByTable[int(q->fieldAsInteger(0))].append(
          {q->fieldAsString(1), q->fieldAsString(2), int(q->fieldAsInteger(3))});
  }
  const QString packageFilter = GetCommandLineSwitchValue(Arguments, QStringLiteral("p"), QStringLiteral("-/"), true);

  std::function<void(TOxaMetaData_TableCategory*)> walk = [&](TOxaMetaData_TableCategory* category) {
    for (int c = category->SubCategoryCount() - 1; c >= 0; --c) {
      TOxaMetaData_TableCategory* sub = category->GetSubCategory(c);
      if (!sub->HasTables()) continue;
      for (int t = sub->TableCount() - 1; t >= 0; --t) {
        try {
          const int tableID = sub->GetTable(t)->TABELL_ID();
          if (connections->HasConnectionsFor(tableID)) continue;
          for (const Row& row : rowsByTable.value(tableID))
            connections->Add(std::make_unique<TOxaTableViewerConnection>(row.priority, row.package, row.viewer, tableID,
                                                                         packageFilter));
        } catch (const std::exception& e) {
          ShowMessage(messageOf(e));
        }
      }
      walk(sub);
    }
  };
  if (TOxaMetaData_TableCategory* root = TheMetaController->GetMetaData()->GetRootCategory()) walk(root);

  // Reading the connections anew after the packages were let go (the viewers reloaded) registers
  // the program's packages again, so that tables keep their viewers for the rest of the run.
  if (StaticPackagesRegistered()) RegisterStaticPackages();
}

void TOXAFdmMain::UnRegisterViewers() {
  const QString mark = QStringLiteral("TOXAFdmMain.UnRegisterViewers");
  DebugWindow().xBegin(mark);
  TOxaTableViewerConnectionList* connections = OxaTableViewerConnectionList();
  if (!connections) {
    DebugWindow().Print(QStringLiteral("Hopper ut av UnRegisterViewers, OxaTableViewerConnectionList=nil"));
    DebugWindow().xEnd(mark);
    return;
  }
  connections->Clear();
  if (TOxaLoadablePackageList* packages = OxaLoadablePackageList()) packages->Clear();
  DebugWindow().xEnd(mark);
}

}  // namespace oxa
