// The SQL window against the demo users, opened from the main window as a user opens it: its own
// logon (the password typed into the logon dialog, a wrong one tried again, a cancelled logon
// leaving the window without a connection, another user than the main window's, whose rights then
// hold), queries for everyone, one statement per run, a read-only transaction for users without
// write access, changes that stay only when saved, and large results read as they are shown, with
// "Stopp" for a query that runs long.
#include "BrowseWindowFixture.h"
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXAF_FMain_Imp.h"
#include "OXAF_FSQL.h"
#include "OXA_ExplorerDB.h"
#include "OXA_Explorer_Imp.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DoaSessionMonitor.h"
#include "QuerySystemTestSupport.h"
#include "ServerTestSupport.h"
#include "db/Session.h"

#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/LogonDialog.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QScopeGuard>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <mutex>

using namespace oxa;

namespace {

const QString kNoConnection = QStringLiteral(
    "SQL-vinduet er ikke logget på databasen. Lukk vinduet og åpne det igjen for å logge på.");

// What the program writes to its log while a test runs.
QStringList& logLines() {
  static QStringList lines;
  return lines;
}
QtMessageHandler g_previousHandler = nullptr;
void keepLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  logLines() << text;
  if (g_previousHandler) g_previousHandler(type, context, text);
}

class SQLWindowTest : public oxa::test::BrowseWindowTest {
 protected:
  static void SetUpTestSuite() {
    oxa::test::demoModel();  // starts the modules once for the whole program
    // A table and a function that writes into it, open to the demo users. The test cases run as
    // processes side by side, each making them: under a lock, or the catalogue refuses one of two
    // concurrent makers and that case's tests are skipped.
    oxa::test::adminExec(
        QStringLiteral("select pg_advisory_xact_lock(7301); "
                       "create table if not exists public.sql_vindu_prove (n integer); "
                       "create table if not exists public.sql_vindu_lagra (n integer); "
                       "create table if not exists public.sql_vindu_annen (n integer); "
                       "grant select, insert, update, delete on public.sql_vindu_lagra to oxa_bruker; "
                       "grant select, insert, update, delete on public.sql_vindu_annen to oxa_bruker; "
                       "grant select, insert, update, delete on public.sql_vindu_prove to oxa_bruker; "
                       "create or replace function public.sql_vindu_skriv() returns integer language sql as "
                       "'insert into public.sql_vindu_prove values (1) returning n'; "
                       "grant execute on function public.sql_vindu_skriv() to oxa_bruker; "
                       "truncate public.sql_vindu_prove"));
  }
  void SetUp() override {
    // The user's settings (the logon history among them) go to a folder of the test's own.
    ASSERT_TRUE(settingsHome.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    logLines().clear();
    g_previousHandler = qInstallMessageHandler(keepLogLine);
    BrowseWindowTest::SetUp();
    // The main window's tests, beside these on the same database, send a broadcast to every
    // session: here it is let pass, not shown in a box that nobody closes.
    SetSessionMonitorUi({[](const QString&, const QString&) { return false; }, [](const QString&, const QString&) {}});
    SetDialogResponder([this](QDialog& d) {
      if (auto* logon = qobject_cast<widgets::LogonDialog*>(&d)) {
        ++logons;
        logon->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(logon));
        if (answerLogon) answerLogon(*logon);
        logon->hide();
        return;
      }
      if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
      d.setResult(QDialog::Accepted);
    });
  }
  void TearDown() override {
    SetDialogResponder([](QDialog& d) { d.setResult(QDialog::Accepted); });
    if (main) {
      for (QMdiSubWindow* w : main->MdiArea()->subWindowList()) delete w;
      delete main;
    }
    BrowseWindowTest::TearDown();
    qInstallMessageHandler(g_previousHandler);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  // Types into a field of the logon dialog as a user does: the old text selected and typed over.
  static void typeInto(widgets::LogonDialog& logon, const char* field, const QString& text) {
    auto* edit = logon.findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  // The password typed and Return pressed, as often as the list says; true when the dialog closed.
  static bool logOnWith(widgets::LogonDialog& logon, const QStringList& passwords, const QString& user = {}) {
    if (!user.isEmpty()) typeInto(logon, "username", user);
    for (const QString& password : passwords) {
      if (!logon.isVisible()) return true;
      typeInto(logon, "password", password);
      QTest::keyClick(logon.findChild<QLineEdit*>(QStringLiteral("password")), Qt::Key_Return);
    }
    return !logon.isVisible();
  }
  // The main window of the user's session, as the program shows it after the user's logon.
  void openMain(std::unique_ptr<db::Session> user) {
    user->executeRaw("call oxa_role_admin.enable_roles_for_meta_appl()");
    userSession = std::move(user);
    services = CreateDBServices(userSession.get(), false);
    TOxaMainWindowContext context;
    context.MetaController = controller.get();
    context.DBServices = services;
    main = new TFormMain(context);
    main->resize(1000, 700);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  }
  // The SQL window as the explorer's tool "SQL-vindu" asks the main window for it, its logon
  // answered by answerLogon.
  void openSQLWindow() {
    TOxaDirectoryOperation open(OxaExplorerOpenSQLWindow);
    bool handled = false;
    main->OnObjectOperation(nullptr, nullptr, &open, handled);
    window = main->findChild<TOXAFormSQL*>();
    ASSERT_FALSE(window.isNull()) << "the SQL window opened";
    ASSERT_TRUE(oxa::test::waitUntil([&] { return window->isVisible(); }));
    // The logon dialog has gone; the user is back in the main window, as its window manager
    // would bring it back.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  }
  // The main window of the user, and the SQL window logged on as the same user with the password.
  void open(std::unique_ptr<db::Session> user) {
    const QString password = user->logonPassword();
    openMain(std::move(user));
    answerLogon = [password](widgets::LogonDialog& logon) { EXPECT_TRUE(logOnWith(logon, {password})); };
    openSQLWindow();
    ASSERT_TRUE(window->IsConnected()) << window->ErrorPanel->text().toStdString();
  }
  void closeWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (sub) sub->close();
    else window->close();
    ASSERT_TRUE(oxa::test::waitUntil([&] { return window.isNull(); }));
  }
  // Types the text and presses F5; a query is waited for until it has ended.
  void run(const QString& sql) {
    window->Memo->setFocus();
    window->Memo->setPlainText(sql);
    QTest::keyClick(window->Memo, Qt::Key_F5);
    ASSERT_TRUE(oxa::test::waitUntil([&] { return window->ActionRun->isEnabled(); }, 60000));
  }
  int shownRows() const { return window->Grid->view()->model()->rowCount(); }
  QString cell(int record, int column = 0) const { return window->Grid->cellText(column, record); }
  // The process's resident memory now.
  static long residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024L;
    return -1;
  }
  QWidget* toolButton(QAction* action) const { return window->findChild<QToolBar*>()->widgetForAction(action); }
  void clickToolButton(QAction* action) {
    QWidget* button = toolButton(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Each test has a table of its own: the tests of this program may run side by side.
  static int probeRows(const char* table = "sql_vindu_prove") {
    auto s = oxa::test::newSession();
    return QString::fromUtf8(PQgetvalue(s->executeRaw(QByteArray("select count(*) from public.") + table).get(), 0, 0))
        .toInt();
  }
  // Every settings file the program wrote for the user, as text.
  QString settingsText() const {
    QString text;
    QDirIterator files(settingsHome.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile f(files.next());
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }

  QTemporaryDir settingsHome;
  std::unique_ptr<db::Session> userSession;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  QPointer<TFormMain> main;
  QPointer<TOXAFormSQL> window;
  std::function<void(widgets::LogonDialog&)> answerLogon;
  int logons = 0;
};

TEST_F(SQLWindowTest, QueriesAreRecognisedByTheirFirstWord) {
  struct Case {
    const char* text;
    bool query;
  } cases[] = {{"select 1", true},
               {"  \n\tSeLeCt 1", true},
               {"with t as (select 1) select * from t", true},
               {"(select 1)", false},
               {"update x set n = 1", false},
               {"selected", false},
               {"insert into x values (1)", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(TOXAFormSQL::IsQuery(QString::fromUtf8(c.text)), c.query) << c.text;
}

TEST_F(SQLWindowTest, TheWindowLogsOnWithThePasswordTheUserTypes) {
  // A user of the test's own, a registrar like the demo's, whose password is told from its name.
  const QString user = oxa::test::uniqueName(QStringLiteral("u_sqlvindu"));
  const QString password = QStringLiteral("Hemmelig-Pw-7");
  oxa::test::adminExec(
      QStringLiteral("create role %1 login noinherit password '%2' in role oxa_bruker, oxa_foto, oxa_kunst, oxa_arkiv, "
                     "oxa_eks; grant connect on database %3 to %1; "
                     "do $$ begin execute format('alter role %1 set search_path = %s', "
                     "'\"$user\", ' || compat.base_search_path()); end $$")
          .arg(user, password, oxa::test::databaseName()));
  const auto dropUser = qScopeGuard(
      [&] { oxa::test::adminExec(QStringLiteral("drop owned by %1; drop role %1").arg(user)); });
  openMain(oxa::test::registrator());
  QString offeredUser, offeredDatabase, offeredPassword, firstError;
  answerLogon = [&](widgets::LogonDialog& logon) {
    offeredUser = logon.username();
    offeredDatabase = logon.database();
    offeredPassword = logon.findChild<QLineEdit*>(QStringLiteral("password"))->text();
    // A wrong password first: the dialog stays, says why, and takes the right one.
    EXPECT_FALSE(logOnWith(logon, {QStringLiteral("galt-passord")}, user));
    firstError = logon.errorText();
    EXPECT_TRUE(logOnWith(logon, {password}));
  };
  openSQLWindow();
  EXPECT_EQ(logons, 1);
  EXPECT_EQ(offeredUser, QStringLiteral("registrator")) << "the main logon's user is offered";
  EXPECT_EQ(offeredDatabase, userSession->logonDatabase());
  EXPECT_EQ(offeredPassword, QString()) << "the main logon's password is not handed on";
  EXPECT_TRUE(firstError.contains(QStringLiteral("password authentication failed"))) << firstError.toStdString();
  ASSERT_TRUE(window->IsConnected());
  EXPECT_NE(window->Session(), userSession.get()) << "a session of the window's own";
  EXPECT_TRUE(toolButton(window->ActionRun)->isEnabled());
  run(QStringLiteral("select session_user as bruker"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(cell(0), user);

  // The logon is remembered for the next window, without its password, in the settings and in
  // nothing the program logged.
  closeWindow();
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(QStringLiteral("SQLVindu"));
  const QList<widgets::LogonHistory::Entry> remembered = widgets::LogonHistory(&settings).entries();
  ASSERT_EQ(remembered.size(), 1);
  EXPECT_EQ(remembered[0].username, user);
  const QString stored = settingsText();
  EXPECT_TRUE(stored.contains(user)) << stored.toStdString();
  for (const QString& secret : {password, QStringLiteral("galt-passord")}) {
    EXPECT_FALSE(stored.contains(secret)) << stored.toStdString();
    EXPECT_FALSE(logLines().join(u'\n').contains(secret)) << logLines().join(u'\n').toStdString();
  }
}

// The database is picked from the connection services the machine knows, eight shown at a time.
TEST_F(SQLWindowTest, TheDatabaseIsPickedFromTheKnownServices) {
  QTemporaryDir services;
  ASSERT_TRUE(services.isValid());
  QStringList names;
  for (int i = 1; i <= 9; ++i) names << QStringLiteral("samling_%1").arg(i);
  names << QStringLiteral("oxa_prove");
  QFile file(services.filePath(QStringLiteral("pg_service.conf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
  for (const QString& name : names) {
    const QString database = name == QStringLiteral("oxa_prove") ? oxa::test::databaseName() : name;
    file.write(QStringLiteral("# %1\n[%1]\ndbname=%2\n\n").arg(name, database).toUtf8());
  }
  // A service named twice, here under its own name again in the system's file, is listed once.
  file.close();
  QDir(services.path()).mkdir(QStringLiteral("system"));
  QFile system(services.filePath(QStringLiteral("system/pg_service.conf")));
  ASSERT_TRUE(system.open(QIODevice::WriteOnly | QIODevice::Text));
  system.write("[samling_1]\ndbname=samling_1\n");
  system.close();
  const QByteArray oldFile = qgetenv("PGSERVICEFILE"), oldSystem = qgetenv("PGSYSCONFDIR");
  const bool hadFile = qEnvironmentVariableIsSet("PGSERVICEFILE"),
             hadSystem = qEnvironmentVariableIsSet("PGSYSCONFDIR");
  const auto restore = qScopeGuard([&] {
    hadFile ? qputenv("PGSERVICEFILE", oldFile) : qunsetenv("PGSERVICEFILE");
    hadSystem ? qputenv("PGSYSCONFDIR", oldSystem) : qunsetenv("PGSYSCONFDIR");
  });
  qputenv("PGSERVICEFILE", file.fileName().toLocal8Bit());
  qputenv("PGSYSCONFDIR", services.filePath(QStringLiteral("system")).toLocal8Bit());

  openMain(oxa::test::registrator());
  const QString password = userSession->logonPassword();
  QStringList listed;
  int shownAtATime = 0;
  QString picked;
  answerLogon = [&](widgets::LogonDialog& logon) {
    auto* list = logon.findChild<QComboBox*>(QStringLiteral("databaseList"));
    ASSERT_NE(list, nullptr) << "the database field has its list";
    for (int i = 0; i < list->count(); ++i) listed << list->itemText(i);
    shownAtATime = list->maxVisibleItems();
    // The user opens the list from the field with the keyboard, goes to the last entry and takes it.
    list->lineEdit()->setFocus();
    QTest::keyClick(list->lineEdit(), Qt::Key_F4);
    ASSERT_TRUE(oxa::test::waitUntil([&] { return list->view()->isVisible(); }));
    QTest::keyClick(list->view(), Qt::Key_End);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(oxa::test::waitUntil([&] { return !list->view()->isVisible(); }));
    picked = logon.database();
    EXPECT_TRUE(logOnWith(logon, {password}));
  };
  openSQLWindow();
  EXPECT_EQ(listed, names);
  EXPECT_EQ(shownAtATime, 8);
  EXPECT_EQ(picked, QStringLiteral("oxa_prove"));
  ASSERT_TRUE(window->IsConnected()) << window->ErrorPanel->text().toStdString();
  EXPECT_EQ(window->Session()->logonDatabase(), QStringLiteral("oxa_prove"));
  run(QStringLiteral("select current_database()"));
  EXPECT_EQ(cell(0), oxa::test::databaseName()) << "the service's database is the one logged on to";
}

TEST_F(SQLWindowTest, ACancelledOrFailedLogonLeavesTheWindowOpenWithoutAConnection) {
  openMain(oxa::test::registrator());
  const struct {
    const char* name;
    std::function<void(widgets::LogonDialog&)> answer;
    QString reason;
  } cases[] = {
      {"cancelled", [](widgets::LogonDialog& logon) { QTest::keyClick(&logon, Qt::Key_Escape); }, QString()},
      {"three wrong passwords",
       [](widgets::LogonDialog& logon) {
         EXPECT_TRUE(logOnWith(logon, {QStringLiteral("feil1"), QStringLiteral("feil2"), QStringLiteral("feil3")}))
             << "the dialog gives up after two more tries";
       },
       QStringLiteral("password authentication failed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerLogon = c.answer;
    openSQLWindow();
    ASSERT_FALSE(window.isNull()) << "the window stays open";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->IsConnected());
    EXPECT_TRUE(window->ErrorPanel->text().startsWith(kNoConnection)) << window->ErrorPanel->text().toStdString();
    EXPECT_TRUE(window->ErrorPanel->text().contains(c.reason)) << window->ErrorPanel->text().toStdString();
    // What needs a connection is off; F5 runs nothing; the memo still takes text and is emptied.
    for (QAction* a : {window->ActionRun, window->ActionCommit, window->ActionRollback, window->ActionStop})
      EXPECT_FALSE(toolButton(a)->isEnabled()) << a->text().toStdString();
    window->Memo->setFocus();
    QTest::keyClicks(window->Memo, QStringLiteral("insert into public.sql_vindu_prove values (5)"));
    QTest::keyClick(window->Memo, Qt::Key_F5);
    EXPECT_EQ(window->OutcomePanel->text(), QString());
    EXPECT_EQ(probeRows(), 0);
    clickToolButton(window->ActionClear);
    EXPECT_EQ(window->Memo->toPlainText(), QString());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    closeWindow();
  }
  EXPECT_TRUE(settingsText().indexOf(QStringLiteral("feil")) < 0) << settingsText().toStdString();
}

// The window's user need not be the main window's: the rights of the user who logged on to the
// window decide what it may run.
TEST_F(SQLWindowTest, AnotherUsersLogonGovernsWhatRuns) {
  oxa::test::adminExec(QStringLiteral("truncate public.sql_vindu_annen"));
  const struct {
    const char* main;
    const char* window;
    bool writes;
  } cases[] = {{"registrator", "administrator", true}, {"administrator", "registrator", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.main) + " -> " + c.window);
    const QString mainUser = QString::fromLatin1(c.main), windowUser = QString::fromLatin1(c.window);
    if (main) {
      for (QMdiSubWindow* w : main->MdiArea()->subWindowList()) delete w;
      delete main;
    }
    openMain(oxa::test::newSessionAs(mainUser, oxa::test::demoPassword(mainUser)));
    answerLogon = [&](widgets::LogonDialog& logon) {
      EXPECT_TRUE(logOnWith(logon, {oxa::test::demoPassword(windowUser)}, windowUser));
    };
    openSQLWindow();
    ASSERT_TRUE(window->IsConnected()) << window->ErrorPanel->text().toStdString();
    run(QStringLiteral("select session_user as bruker"));
    EXPECT_EQ(cell(0), windowUser);
    EXPECT_EQ(window->HasWriteAccess(), c.writes);
    messages.clear();
    run(QStringLiteral("insert into public.sql_vindu_annen values (11)"));
    if (c.writes) {
      EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("1 rader endret"))
          << window->ErrorPanel->text().toStdString();
      window->ActionCommit->trigger();
      EXPECT_EQ(probeRows("sql_vindu_annen"), 1);
    } else {
      EXPECT_EQ(messages, QStringList{QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen")});
      EXPECT_EQ(probeRows("sql_vindu_annen"), 1) << "nothing more was written";
    }
    closeWindow();
  }
}

TEST_F(SQLWindowTest, AReaderRunsOneQueryAtATimeAndWritesNothing) {
  open(oxa::test::registrator());
  EXPECT_FALSE(window->HasWriteAccess());
  run(QStringLiteral(
      "with t as (select usr from oxa_metadata.v_sql_vindu_tilgang where kan_oppdatere = 0) select usr from t"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  ASSERT_EQ(shownRows(), 1);
  EXPECT_EQ(cell(0), QStringLiteral("REGISTRATOR"));
  EXPECT_EQ(window->Grid->columnCaption(0), QStringLiteral("USR"));

  // A second statement in the same run is refused, and nothing of it runs.
  run(QStringLiteral("select 1; insert into public.sql_vindu_prove values (2)"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  EXPECT_EQ(probeRows(), 0);
  // A function that writes is refused inside the query.
  run(QStringLiteral("select public.sql_vindu_skriv()"));
  EXPECT_TRUE(window->ErrorPanel->text().contains(QStringLiteral("read-only")))
      << window->ErrorPanel->text().toStdString();
  EXPECT_EQ(probeRows(), 0);
  run(QStringLiteral("with d as (delete from public.sql_vindu_prove returning 1) select count(*) from d"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  // A statement other than a query is not run at all.
  messages.clear();
  run(QStringLiteral("insert into public.sql_vindu_prove values (3)"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen")});
  EXPECT_EQ(probeRows(), 0);
  EXPECT_FALSE(userSession->transactionBlockOpen() && window->Session()->inTransaction());
  // The window is usable afterwards.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(cell(0), QStringLiteral("42"));
  EXPECT_FALSE(window->ActionCommit->isEnabled());
}

TEST_F(SQLWindowTest, AWriterSavesOnlyWhatIsSaved) {
  oxa::test::adminExec(QStringLiteral("truncate public.sql_vindu_lagra"));
  open(oxa::test::administrator());
  EXPECT_TRUE(window->HasWriteAccess());
  run(QStringLiteral("insert into public.sql_vindu_lagra values (7)"));
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("1 rader endret")) << window->ErrorPanel->text().toStdString();
  EXPECT_TRUE(window->ActionCommit->isEnabled());
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 0) << "nothing is committed by running";
  window->ActionCommit->trigger();
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 1);
  EXPECT_FALSE(window->ActionCommit->isEnabled());
  // Still one statement per run.
  run(QStringLiteral("insert into public.sql_vindu_lagra values (8); insert into public.sql_vindu_lagra values (9)"));
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  // Closing without saving leaves the database as it was.
  run(QStringLiteral("delete from public.sql_vindu_lagra"));
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("1 rader endret"));
  closeWindow();
  EXPECT_EQ(probeRows("sql_vindu_lagra"), 1);
}

TEST_F(SQLWindowTest, AHugeResultShowsItsFirstRowsAtOnceAndHoldsOnlyWhatIsShown) {
  open(oxa::test::registrator());
  // The grid and its fonts are made by a first query, not counted below.
  run(QStringLiteral("select 1 as n"));
  ASSERT_EQ(cell(0), QStringLiteral("1"));
  const long before = residentBytes();
  ASSERT_GT(before, 0);

  run(QStringLiteral("select g from generate_series(1,2000000) g"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  ASSERT_GT(shownRows(), 0);
  EXPECT_EQ(cell(0), QStringLiteral("1"));
  EXPECT_EQ(window->Grid->columnCaption(0), QStringLiteral("G"));
  EXPECT_FALSE(window->Data->allFetched());
  EXPECT_LT(window->Data->recordCount(), 100000);
  // Paging down reads more rows as they come into view.
  const int first = window->Data->recordCount();
  window->Grid->view()->setFocus();
  for (int i = 0; i < 5; ++i) QTest::keyClick(window->Grid->view(), Qt::Key_PageDown);
  QTest::keyClick(window->Grid->view(), Qt::Key_End);
  EXPECT_TRUE(oxa::test::waitUntil([&] { return window->Data->recordCount() > first; }));
  const long after = residentBytes();
  EXPECT_LT(after - before, 50L * 1024 * 1024) << "before " << before << ", after " << after;
  // Reading holds no transaction of the session.
  EXPECT_FALSE(window->Session()->inTransaction());
  EXPECT_FALSE(window->Session()->transactionBlockOpen());
  EXPECT_FALSE(window->ActionCommit->isEnabled());
  // The next run lets go of the rest of the result.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(cell(0), QStringLiteral("42"));
  EXPECT_EQ(shownRows(), 1);
}

TEST_F(SQLWindowTest, StoppLeavesALongQueryAndTheWindowUsable) {
  open(oxa::test::registrator());
  EXPECT_FALSE(window->ActionStop->isEnabled());
  window->Memo->setFocus();
  window->Memo->setPlainText(QStringLiteral("select pg_sleep(120) as lang"));
  QTest::keyClick(window->Memo, Qt::Key_F5);
  // The window answers while the query runs; only "Stopp" may run now.
  const QString sleeping = QStringLiteral("datname = current_database() and pid <> pg_backend_pid()");
  ASSERT_TRUE(oxa::test::waitUntilSleeping(sleeping));
  EXPECT_TRUE(window->ActionStop->isEnabled());
  EXPECT_FALSE(window->ActionRun->isEnabled());
  clickToolButton(window->ActionStop);
  ASSERT_TRUE(oxa::test::waitUntil([&] { return window->ActionRun->isEnabled(); }, 30000));
  EXPECT_FALSE(window->ActionStop->isEnabled());
  EXPECT_FALSE(window->ErrorPanel->text().isEmpty());
  EXPECT_NE(window->OutcomePanel->text(), QStringLiteral("Spørring utført"));
  EXPECT_FALSE(window->Session()->transactionBlockOpen());
  EXPECT_EQ(oxa::test::adminValue(
                QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and ") + sleeping)
                .toInt(),
            0);
  // The window is usable afterwards.
  run(QStringLiteral("select 42 as svar"));
  EXPECT_EQ(window->ErrorPanel->text(), QString());
  EXPECT_EQ(cell(0), QStringLiteral("42"));
}

}  // namespace
