// The whole program, started the way the run command starts it (a logon of "user/@service" with the
// password from the libpq password file, --open of explorer paths, --show-object), offscreen
// against the test database, through the program's own start-up (RunProgram): once its windows
// show their objects, a connection of the test's own finds every session of the program idle.
// None is left "idle in transaction", and none holds a lock, but for a reading connection's
// read-only transaction behind a result not yet fully read. The same after running a report and
// after opening the SQL window, running a query in it and closing it.
//
// The program runs in this process (its own main, without an application object of the tests'),
// so that the test can act on its windows; its connections go over the loopback address, so that
// its server sessions are told from those of other test cases by the ports of this process's own
// sockets.
#include "DbTestSupport.h"
#include "ProgramHome.h"
#include "F_NyObjektRedigering.h"
#include "L1basis.h"
#include "OXA_ProgramModules.h"
#include "widgets/DataGrid.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <gtest/gtest.h>

#include <unistd.h>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_tomgang");

// The local ports of this process's TCP connections to the server's port: the client ports the
// server shows for the program's sessions.
QSet<int> ownClientPorts(int serverPort) {
  QSet<QString> inodes;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[256];
    const ssize_t n = ::readlink(fds.filePath(fd).toLocal8Bit().constData(), target, sizeof target - 1);
    if (n <= 0) continue;
    const QString link = QString::fromLocal8Bit(target, int(n));
    if (link.startsWith(QStringLiteral("socket:["))) inodes.insert(link.mid(8).chopped(1));
  }
  QSet<int> ports;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QStringList fields = lines[i].simplified().split(u' ');
      if (fields.size() < 10 || !inodes.contains(fields[9])) continue;
      const int remotePort = fields[2].section(u':', 1).toInt(nullptr, 16);
      if (remotePort == serverPort) ports.insert(fields[1].section(u':', 1).toInt(nullptr, 16));
    }
  }
  return ports;
}

// What the server shows of the program's sessions, one line each, and whether each is as it must
// be between the user's actions: idle with no lock at all, or idle in a transaction that has
// written nothing (no transaction id) and holds nothing but read locks (a result read on demand).
struct Sessions {
  int count = 0;
  bool allIdle = false;
  QString lines;
};

Sessions programSessions() {
  const QSet<int> ports = ownClientPorts(qEnvironmentVariableIntValue("PGPORT"));
  Sessions out;
  if (ports.isEmpty()) return out;
  QStringList list;
  for (int p : ports) list << QString::number(p);
  const QString rows = adminValue(
      QStringLiteral(
          "select count(*) || '#' || bool_and(ok)::text || '#' || string_agg(line, E'\\n' order by pid) from ("
          " select a.pid, format('%s %s [%s] xid=%s locks=%s', a.pid, a.state, a.application_name, a.backend_xid,"
          "   coalesce(l.locks, '')) as line,"
          "  (a.state = 'idle' and l.locks is null) or (a.state = 'idle in transaction' and a.backend_xid is null"
          "   and coalesce(l.onlyReads, true)) as ok"
          " from pg_stat_activity a left join lateral ("
          "   select string_agg(format('%s:%s:%s', k.locktype, k.mode, coalesce(k.relation::regclass::text, '')), ',') as locks,"
          "          bool_and(k.locktype = 'relation' and k.mode = 'AccessShareLock') as onlyReads"
          "     from pg_locks k where k.pid = a.pid and k.granted and k.locktype <> 'virtualxid') l on true"
          " where a.datname = current_database() and a.client_port in (%1)) s")
          .arg(list.join(u',')));
  const QStringList parts = rows.split(u'#');
  if (parts.size() < 3) return out;
  out.count = parts[0].toInt();
  out.allIdle = parts[1] == u"true";
  out.lines = parts.mid(2).join(u'#');
  return out;
}

// Waits for the server to show every session of the program settled (the background logons of
// the session pool may still be under way), and says what it shows.
void expectAllIdle(const char* when, int leastSessions) {
  Sessions shown;
  const bool settled = waitUntil(
      [&] {
        shown = programSessions();
        return shown.count >= leastSessions && shown.allIdle;
      },
      30000);
  EXPECT_TRUE(settled) << when << ": " << shown.count << " sessions\n" << shown.lines.toStdString();
  EXPECT_GE(shown.count, leastSessions) << when << ": the program's sessions were found";
}

enum class Then { Nothing, Report, SqlWindow };

struct Case {
  const char* name;
  const char* user;
  QStringList arguments;  // after the logon
  int windows;            // search windows that open
  Then then = Then::Nothing;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const QStringList kRunCommand = {QStringLiteral("--open"), QStringLiteral("Utvalg/Registrator/Arbeidslister"),
                                 QStringLiteral("--open"), QStringLiteral("Datakilder/Eksempel/Ting"),
                                 QStringLiteral("--show-object")};
const QStringList kSavedList = {QStringLiteral("--open"),
                                QStringLiteral("Utvalg/Registrator/Arbeidslister/Våpen til utstillinga"),
                                QStringLiteral("--show-object")};
const QStringList kSharedList = {QStringLiteral("--open"),
                                 QStringLiteral("Utvalg/Felles/Delte lister/Kunstverk i Sal 1"),
                                 QStringLiteral("--show-object")};
const QStringList kTwoCollections = {QStringLiteral("--open"), QStringLiteral("Datakilder/Eksempel/Ting"),
                                     QStringLiteral("--open"), QStringLiteral("Datakilder/Fotosamlinga/Fotokort"),
                                     QStringLiteral("--show-object")};

class IdleSessionsTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // As the run command sets it up, for the case's user.
    home.make(kService, QString::fromLatin1(GetParam().user));
  }
  ProgramHome home;
};

// The search window whose caption names the table.
TfrmObjektRedigering* windowOn(const QString& table) {
  for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows())
    if (w->windowTitle().contains(table)) return w;
  return nullptr;
}

// The report "Objektliste" on every row of the things' window, from its report menu; the preview
// that shows it is looked at and closed.
void runReport() {
  TfrmObjektRedigering* w = windowOn(QStringLiteral("Ting"));
  ASSERT_NE(w, nullptr);
  auto* reports = w->findChild<QMenu*>(QStringLiteral("mnuRapporter"));
  ASSERT_NE(reports, nullptr);
  QAction* all = nullptr;
  for (QAction* a : reports->actions())
    if (a->text().startsWith(QStringLiteral("Objektliste")) && a->text().endsWith(QStringLiteral("(alle)"))) all = a;
  ASSERT_NE(all, nullptr) << "the report menu offers the object list";
  QString preview;
  QStringList messages;
  const DialogResponder before = GetDialogResponder();
  SetDialogResponder([&](QDialog& d) {
    if (qobject_cast<QPrintPreviewDialog*>(&d)) preview = QStringLiteral("vist");
    if (auto* box = qobject_cast<QMessageBox*>(&d)) messages << box->text();
    d.setResult(QDialog::Rejected);
  });
  all->trigger();
  SetDialogResponder(before);
  EXPECT_EQ(preview, QStringLiteral("vist")) << "the report is previewed: " << messages.join(u'|').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The SQL window from the main window's menu: a query typed and run with F5, its rows shown, and
// the window closed.
void useSqlWindow(QMainWindow* main) {
  auto* open = main->findChild<QAction*>(QStringLiteral("ActionSQLWindow"));
  ASSERT_NE(open, nullptr);
  // The window's own logon offers the user and service of the program's; the password comes from
  // the password file, so the user only confirms it.
  bool loggedOn = false;
  const DialogResponder before = GetDialogResponder();
  SetDialogResponder([&](QDialog& d) {
    d.show();
    auto* password = d.findChild<QLineEdit*>(QStringLiteral("password"));
    ASSERT_NE(password, nullptr) << "the logon dialog";
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    loggedOn = d.result() == QDialog::Accepted;
    d.hide();
  });
  open->trigger();
  SetDialogResponder(before);
  EXPECT_TRUE(loggedOn);
  QPointer<QWidget> sql = main->findChild<QWidget*>(QStringLiteral("OXAFormSQL"));
  ASSERT_FALSE(sql.isNull()) << "the SQL window opened";
  auto* memo = sql->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
  auto* grid = sql->findChild<oxa::widgets::DataGrid*>(QStringLiteral("Grid"));
  const auto shownRows = [grid] { return grid->view()->model() ? grid->view()->model()->rowCount() : 0; };
  ASSERT_TRUE(memo && grid);
  memo->setFocus();
  // A query every user may run, on a table: its lock would show if a transaction stayed open.
  QTest::keyClicks(memo,
                   QStringLiteral("select relname from pg_class where relname like 'pg\\_a%' order by 1 limit 5"));
  QTest::keyClick(memo, Qt::Key_F5);
  auto* error = sql->findChild<QLabel*>(QStringLiteral("ErrorPanel"));
  ASSERT_TRUE(waitUntil([&] { return shownRows() > 0; }))
      << "the query's rows are shown: " << (error ? error->text().toStdString() : std::string());
  EXPECT_EQ(shownRows(), 5);
  auto* sub = qobject_cast<QMdiSubWindow*>(sql->parentWidget());
  if (sub) sub->close();
  else sql->close();
  ASSERT_TRUE(waitUntil([&] { return sql.isNull(); })) << "the SQL window is gone";
}

TEST_P(IdleSessionsTest, EverySessionOfTheProgramIsIdleBetweenTheUsersActions) {
  const Case& c = GetParam();
  QStringList arguments = {QStringLiteral("oxa"), QStringLiteral("-u"),
                           QString::fromLatin1(c.user) + QStringLiteral("/@") + kService};
  arguments << c.arguments << QStringLiteral("--main-window-check");
  bool checked = false;
  SetMainWindowCheckHook([&](QMainWindow* main) {
    checked = true;
    EXPECT_EQ(TfrmObjektRedigering::OpenWindows().size(), c.windows) << "the search windows asked for opened";
    // The main session, the list session and a window's session at least.
    expectAllIdle("once the windows show their objects", 3);
    if (c.then == Then::Report) {
      runReport();
      expectAllIdle("after the report", 3);
    } else if (c.then == Then::SqlWindow) {
      useSqlWindow(main);
      expectAllIdle("after the SQL window", 3);
    }
  });
  const int exitCode = RunProgramWith(arguments);
  SetMainWindowCheckHook({});
  EXPECT_TRUE(checked) << "the main window showed what it was asked to";
  EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Program, IdleSessionsTest,
    ::testing::Values(Case{"RegistratorAsTheRunCommand", "registrator", kRunCommand, 1},
                      Case{"RegistratorOnASavedList", "registrator", kSavedList, 1},
                      Case{"RegistratorOnTwoCollections", "registrator", kTwoCollections, 2},
                      Case{"AdministratorOnTwoCollections", "administrator", kTwoCollections, 2},
                      Case{"AdministratorOnASharedList", "administrator", kSharedList, 1},
                      Case{"RegistratorAfterAReport", "registrator", kRunCommand, 1, Then::Report},
                      Case{"AdministratorAfterAReport", "administrator", kTwoCollections, 2, Then::Report},
                      Case{"RegistratorAfterTheSqlWindow", "registrator", kRunCommand, 1, Then::SqlWindow},
                      Case{"AdministratorAfterTheSqlWindow", "administrator", kTwoCollections, 2, Then::SqlWindow}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxa::test
