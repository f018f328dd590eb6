// The program itself started against the test database, as a user starts it: with the logon on
// its command line (with the password, or with the password from the libpq password file), or
// without one. "--startup-check" makes it end after start-up and say what it loaded.
#include "DbTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace oxa::test {
namespace {

// A login of its own with a password unlike its name, so that a password written anywhere can be
// told from the name.
const QString kPassword = QStringLiteral("Hemmeleg-Ord-4711");

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    user = uniqueName(QStringLiteral("oppstart"));
    adminExec(QStringLiteral("create role %1 login noinherit password '%2' in role oxa_bruker, oxa_foto")
                  .arg(user, kPassword));
  }
  static void TearDownTestSuite() {
    try {
      adminExec(QStringLiteral("drop role if exists %1").arg(user));
    } catch (...) {
    }
  }

  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral("config"));
    passFile = home.filePath(QStringLiteral("pgpass"));
    writePassFile(kPassword);
  }

  void writePassFile(const QString& password) {
    QFile f(passFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("*:*:%1:%2:%3\n").arg(databaseName(), user, password).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  struct Run {
    int exitCode = -1;
    bool finished = false;
    QString out, err;
  };

  // The viewer package files the build put beside the program.
  static int packagesBesideTheProgram() {
    return int(
        QFileInfo(QStringLiteral(OXA_TEST_PROGRAM)).dir().entryList({QStringLiteral("OXA*.so")}, QDir::Files).size());
  }

  // Starts the program with the arguments, in a home of its own (settings, password file).
  Run start(const QStringList& arguments, const QString& platform = QStringLiteral("offscreen")) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.remove(QStringLiteral("PGUSER"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(OXA_TEST_PROGRAM), arguments);
    Run run;
    // An end within the time: a program that hangs at its end fails here.
    run.finished = process.waitForFinished(120000);
    if (!run.finished) process.kill();
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }

  static QString database() { return QStringLiteral("dbname=") + databaseName(); }

  static int number(const QString& out, const char* key) {
    const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("=(\\d+)"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  QString settingsText() {
    QFile f(home.filePath(QStringLiteral("config/OXA/OXA.conf")));
    if (!f.open(QIODevice::ReadOnly)) {
      QFile g(home.filePath(QStringLiteral("config/OXA.conf")));
      if (!g.open(QIODevice::ReadOnly)) return {};
      return QString::fromUtf8(g.readAll());
    }
    return QString::fromUtf8(f.readAll());
  }

  static inline QString user;
  QTemporaryDir home;
  QString passFile;
};

TEST_F(StartupTest, LogonFromTheCommandLineReachesTheEndOfStartUp) {
  // The switch in each of the forms a user may write it.
  const QList<QStringList> forms = {
      {QStringLiteral("-u"), user + u'/' + kPassword + u'@' + database()},
      {QStringLiteral("-U"), user + u'/' + kPassword + u'@' + database()},
      {QStringLiteral("/u"), user + u'/' + kPassword + u'@' + database()},
      // Without a password on the command line: libpq takes it from the password file.
      {QStringLiteral("-u"), user + u'@' + database()},
  };
  for (const QStringList& form : forms) {
    SCOPED_TRACE(form.join(u' ').replace(kPassword, QStringLiteral("***")).toStdString());
    const Run run = start(form + QStringList{QStringLiteral("--startup-check")});
    ASSERT_TRUE(run.finished) << "the program ends";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("oppstart: ferdig"))) << run.out.toStdString() << run.err.toStdString();
    EXPECT_GT(number(run.out, "tabeller"), 10) << "the model of every collection is loaded";
    EXPECT_EQ(number(run.out, "applikasjon"), -1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("OXA_BRUKER"), Qt::CaseInsensitive))
        << "the roles of the application are enabled";
    EXPECT_GT(number(run.out, "viewerkoplingar"), 10) << "the tables' viewer connections are read";
    EXPECT_EQ(number(run.out, "pakker"), packagesBesideTheProgram())
        << "the viewer packages beside the program are registered";
    EXPECT_TRUE(run.out.contains(QStringLiteral("listesesjon=ja")));
    EXPECT_FALSE(run.err.contains(QStringLiteral("dialog:"))) << "no window asks anything: " << run.err.toStdString();
  }
}

TEST_F(StartupTest, TheApplicationSwitchChoosesTheModel) {
  const Run one = start({QStringLiteral("-u"), user + u'@' + database(), QStringLiteral("-a"), QStringLiteral("1"),
                         QStringLiteral("--startup-check")});
  ASSERT_TRUE(one.finished);
  EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
  EXPECT_EQ(number(one.out, "applikasjon"), 1);
  const Run all = start({QStringLiteral("-u"), user + u'@' + database(), QStringLiteral("--startup-check")});
  EXPECT_LT(number(one.out, "tabeller"), number(all.out, "tabeller"))
      << "application 1 holds the photo collection only";

  // Not a number: the conversion error is shown, the rest of start-up is skipped.
  const Run bad = start({QStringLiteral("-u"), user + u'@' + database(), QStringLiteral("-a"), QStringLiteral("tre"),
                         QStringLiteral("--startup-check")});
  ASSERT_TRUE(bad.finished);
  EXPECT_TRUE(bad.err.contains(QStringLiteral("'tre' er ikke en gyldig heltallsverdi"))) << bad.err.toStdString();
  EXPECT_FALSE(bad.out.contains(QStringLiteral("oppstart: ferdig")));
  EXPECT_EQ(bad.exitCode, 1);
}

// A row of the metadata whose names may not go into SQL is left out of the model; the program
// starts with the rows beside it.
TEST_F(StartupTest, MetadataRowsWithBadNamesAreLeftOutAndTheProgramStarts) {
  const int app = 30000000 + int(getpid() % 1000000) * 100;
  auto ids = [app](int offset) { return QString::number(app + offset); };
  struct Cleanup {
    QString sql;
    ~Cleanup() {
      try {
        adminExec(sql);
      } catch (...) {
      }
    }
  } cleanup{QStringLiteral("delete from oxa_metadata.skjema__tabell where tabell_id between %1 and %2;"
                           "delete from oxa_metadata.skjema__applikasjon where applikasjon_id = %1;")
                .arg(ids(0), ids(99))};
  adminExec(cleanup.sql);
  const QString schema = QStringLiteral("S%1").arg(app);
  adminExec(
      QStringLiteral(
          "insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn) values (%1, 'oppstart %1');"
          "insert into oxa_metadata.skjema__tabell (tabell_id, navn, primaer_nokkel_felt, ikon_lite) values "
          "  (%2, '%10.GOD', 'ID', null), (%3, '%10.%11', 'ID$_', null),"
          "  (%4, '%10.SITAT''X', 'ID', '\\x00'::bytea), (%5, '%10.SEMI;X', 'ID', null),"
          "  (%6, '%10.MED ROM', 'ID', null), (%7, '%10.HASH#X', 'ID', null), (%8, '%10.%12', 'ID', null);"
          "insert into oxa_metadata.skjema__tabell_for_appl select %1, tabell_id from oxa_metadata.skjema__tabell "
          "  where tabell_id between %2 and %8;"
          "insert into oxa_metadata.skjema__felt (felt_id, tabell_id, navn, data_type) values "
          "  (%9, %2, 'ID', 'NUMBER'), (%9 + 1, %2, 'F;X', 'VARCHAR2'), (%9 + 2, %4, 'ID', 'NUMBER');"
          "insert into oxa_metadata.skjema__operasjon (tabell_id, navn, tittel) values (%4, 'OP', 'Operasjon');")
          .arg(ids(0), ids(1), ids(2), ids(3), ids(4), ids(5), ids(6), ids(7), ids(20))
          .arg(schema, QStringLiteral("N") + QString(62, u'x'), QString(70, u'L')));
  const Run run = start({QStringLiteral("-u"), user + u'@' + database(), QStringLiteral("-a"), ids(0),
                         QStringLiteral("--startup-check")});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("oppstart: ferdig"))) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(number(run.out, "applikasjon"), app);
  EXPECT_EQ(number(run.out, "tabeller"), 2) << "the two tables with good names, the one of 63 bytes among them";
  EXPECT_FALSE(run.err.contains(QStringLiteral("dialog:"))) << "no window asks anything: " << run.err.toStdString();
}

TEST_F(StartupTest, AFailedGivenLogonIsExplainedAndTheLogonDialogOffered) {
  writePassFile(QStringLiteral("feil-ord"));
  const QList<QStringList> forms = {
      {QStringLiteral("-u"), user + QStringLiteral("/feil-ord@") + database()},
      {QStringLiteral("-u"), user + u'@' + database()},  // the password file's is wrong too
  };
  for (const QStringList& form : forms) {
    SCOPED_TRACE(form.join(u' ').toStdString());
    // The start-up check answers every dialog with its cancel and says what it showed.
    const Run run = start(form + QStringList{QStringLiteral("--startup-check")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << "the logon given did not succeed";
    EXPECT_FALSE(run.out.contains(QStringLiteral("oppstart")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Pålogging til databasen feilet"))) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("dialog: Pålogging feilet: Påloggingen programmet ble startet med, feilet:")))
        << "the user is told why: " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("dialog: Oracle-pålogging")) ||
                run.err.contains(QStringLiteral("dialog: Oracle Logon")))
        << "and the logon dialog is offered: " << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("feil-ord"))) << "the password is said nowhere";

    // Where no dialog can be shown the program ends at once, with an error and the reason.
    const Run unseen = start(form, QStringLiteral("minimal"));
    ASSERT_TRUE(unseen.finished) << "no dialog waits for an answer";
    EXPECT_EQ(unseen.exitCode, 1);
    EXPECT_TRUE(unseen.err.contains(QStringLiteral("Pålogging til databasen feilet"))) << unseen.err.toStdString();
    EXPECT_FALSE(unseen.err.contains(QStringLiteral("feil-ord")));
  }
}

TEST_F(StartupTest, ALogonSwitchWhoseDatabaseNamesAUserIsRefused) {
  const Run run = start({QStringLiteral("-u"),
                         user + QStringLiteral("@") + database() + QStringLiteral(" user=postgres"),
                         QStringLiteral("--startup-check")});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(run.out.contains(QStringLiteral("oppstart: ferdig")));
  EXPECT_TRUE(run.err.contains(QStringLiteral("Databasefeltet kan ikke inneholde bruker"))) << run.err.toStdString();
}

TEST_F(StartupTest, APasswordWithAtSignsAndSlashesLogsOn) {
  // The suite's role is this test program's own.
  const QString password = QStringLiteral("pa@ss/o@rd");
  adminExec(QStringLiteral("alter role %1 password '%2'").arg(user, password));
  writePassFile(QStringLiteral("feil-ord"));
  const Run run = start(
      {QStringLiteral("-u"), user + u'/' + password + u'@' + database(), QStringLiteral("--startup-check")});
  adminExec(QStringLiteral("alter role %1 password '%2'").arg(user, kPassword));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("oppstart: ferdig"))) << run.err.toStdString();
}

TEST_F(StartupTest, WithoutAUsableLogonSwitchTheLogonDialogAsks) {
  // No switch, a value without "/" and "@", and a switch without a value: the dialog is shown and
  // cancelled, and the program ends with 0.
  const QList<QStringList> forms = {
      {},
      {QStringLiteral("-u"), user},
      {QStringLiteral("-u"), QStringLiteral("-a"), QStringLiteral("1")},
  };
  for (const QStringList& form : forms) {
    SCOPED_TRACE(form.join(u' ').toStdString());
    const Run run = start(form + QStringList{QStringLiteral("--startup-check")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("dialog:"))) << "the logon dialog was shown: " << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("oppstart: ferdig")));
  }
}

TEST_F(StartupTest, TheLogonHistoryKeepsNoPassword) {
  const Run run = start(
      {QStringLiteral("-u"), user + u'/' + kPassword + u'@' + database(), QStringLiteral("--startup-check")});
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString settings = settingsText();
  EXPECT_TRUE(settings.contains(user)) << "the logon is remembered: " << settings.toStdString();
  EXPECT_FALSE(settings.contains(kPassword)) << "but never its password";
  EXPECT_FALSE(run.out.contains(kPassword));
  EXPECT_FALSE(run.err.contains(kPassword));
}

// What the main-window check says the window shows, part by part.
struct MainWindowReport {
  bool found = false;
  QString title, user, navigator, maximized, navigatorEntries;
  QStringList windows, rows, viewers;
};

MainWindowReport readMainWindowReport(const QString& out) {
  static const QRegularExpression line(QStringLiteral(
      "hovudvindauge: vist; tittel=([^;]*); bruker=([^;]*); vindauge=([^;]*); navigator=([^;]*); maksimert=([^;]*); "
      "rader=([^;]*); visar=([^;]*); navigatorinnhald=([^\\n]*)"));
  const auto m = line.match(out);
  MainWindowReport r;
  if (!m.hasMatch()) return r;
  r.found = true;
  r.title = m.captured(1);
  r.user = m.captured(2);
  r.windows = m.captured(3).split(u'|', Qt::SkipEmptyParts);
  r.navigator = m.captured(4).trimmed();
  r.maximized = m.captured(5);
  r.rows = m.captured(6).split(u'|', Qt::SkipEmptyParts);
  r.viewers = m.captured(7).split(u'|', Qt::SkipEmptyParts);
  r.navigatorEntries = m.captured(8).trimmed();
  return r;
}

TEST_F(StartupTest, TheProgramReachesItsMainWindowAndOpensFromTheExplorerWhatItIsAsked) {
  // The demo's registrar, with the password from the password file, as the run command starts it.
  QFile f(passFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QStringLiteral("*:*:%1:registrator:registrator\n").arg(databaseName()).toUtf8());
  f.close();
  const QStringList logon = {QStringLiteral("-u"), QStringLiteral("registrator@") + database()};
  const QStringList opened = {QStringLiteral("--open"), QStringLiteral("Datakilder/Eksempel/Ting"),
                              QStringLiteral("--open"),
                              QStringLiteral("Utvalg/Registrator/Arbeidslister/Våpen til utstillinga")};
  const Run run = start(logon + opened + QStringList{QStringLiteral("--main-window-check")});
  ASSERT_TRUE(run.finished) << "the main window closes and the program ends";
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const MainWindowReport shown = readMainWindowReport(run.out);
  ASSERT_TRUE(shown.found) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(shown.title, QStringLiteral("OXA samlingsforvaltning"));
  EXPECT_TRUE(shown.user.startsWith(QStringLiteral("registrator@"), Qt::CaseInsensitive)) << shown.user.toStdString();
  ASSERT_EQ(shown.windows.size(), 3) << shown.windows.join(u'|').toStdString();
  EXPECT_TRUE(shown.windows[0].contains(QStringLiteral("Utforsker"))) << shown.windows[0].toStdString();
  EXPECT_TRUE(shown.windows[1].contains(QStringLiteral("Ting"))) << shown.windows[1].toStdString();
  EXPECT_TRUE(shown.windows[2].contains(QStringLiteral("Våpen til utstillinga"))) << shown.windows[2].toStdString();
  EXPECT_EQ(shown.navigator, QStringLiteral("Navigator|Sist brukt|Verktøy"));
  // The first start fills the screen; the registrar's navigator has entries to start from.
  EXPECT_EQ(shown.maximized, QStringLiteral("ja"));
  EXPECT_TRUE(shown.navigatorEntries.contains(QStringLiteral("Søk i ting"))) << shown.navigatorEntries.toStdString();
  EXPECT_TRUE(shown.navigatorEntries.contains(QStringLiteral("Våpen til utstillinga")))
      << shown.navigatorEntries.toStdString();
  // Opened only: the table's window has not searched, the list's has; no viewer is in sight.
  EXPECT_EQ(shown.rows, (QStringList{QStringLiteral("Ting=0"), QStringLiteral("Våpen til utstillinga=3")}));
  EXPECT_EQ(shown.viewers, QStringList{});
  EXPECT_FALSE(run.err.contains(QStringLiteral("dialog:"))) << "no window asks anything: " << run.err.toStdString();

  // With --show-object both windows show their rows and their first object's page in the viewer
  // under the rows; the table's window found every thing.
  const Run shownObjects = start(logon + opened +
                                 QStringList{QStringLiteral("--show-object"), QStringLiteral("--main-window-check")});
  ASSERT_TRUE(shownObjects.finished);
  EXPECT_EQ(shownObjects.exitCode, 0) << shownObjects.err.toStdString();
  const MainWindowReport both = readMainWindowReport(shownObjects.out);
  ASSERT_TRUE(both.found) << shownObjects.out.toStdString() << shownObjects.err.toStdString();
  EXPECT_EQ(both.rows, (QStringList{QStringLiteral("Ting=20"), QStringLiteral("Våpen til utstillinga=3")}));
  ASSERT_EQ(both.viewers.size(), 2) << both.viewers.join(u'|').toStdString();
  for (const QString& viewer : both.viewers) {
    // "<window>=<the text of the page>": the object's page (its heading and fields), not an empty
    // view or an error.
    EXPECT_TRUE(viewer.section(u'=', 1).contains(QStringLiteral("Tittel"))) << viewer.toStdString();
  }

  // As the run command starts it without arguments: the window fills the screen, the explorer
  // shows the registrar's saved lists, and the things are found with the first in the viewer.
  const Run demo = start(logon + QStringList{QStringLiteral("--open"),
                                             QStringLiteral("Utvalg/Registrator/Arbeidslister"),
                                             QStringLiteral("--open"), QStringLiteral("Datakilder/Eksempel/Ting"),
                                             QStringLiteral("--show-object"), QStringLiteral("--main-window-check")});
  ASSERT_TRUE(demo.finished);
  EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
  const MainWindowReport full = readMainWindowReport(demo.out);
  ASSERT_TRUE(full.found) << demo.out.toStdString() << demo.err.toStdString();
  EXPECT_EQ(full.maximized, QStringLiteral("ja"));
  ASSERT_EQ(full.windows.size(), 2) << full.windows.join(u'|').toStdString();
  EXPECT_TRUE(full.windows[0].contains(QStringLiteral("Utforsker"))) << full.windows[0].toStdString();
  EXPECT_EQ(full.rows, QStringList{QStringLiteral("Ting=20")});
  ASSERT_EQ(full.viewers.size(), 1) << full.viewers.join(u'|').toStdString();
  EXPECT_TRUE(full.viewers[0].startsWith(QStringLiteral("Ting="))) << full.viewers[0].toStdString();
  EXPECT_TRUE(full.viewers[0].contains(QStringLiteral("Tittel"))) << full.viewers[0].toStdString();
  EXPECT_TRUE(full.navigatorEntries.contains(QStringLiteral("Søk i ting"))) << full.navigatorEntries.toStdString();
  EXPECT_FALSE(demo.err.contains(QStringLiteral("dialog:"))) << "no window asks anything: " << demo.err.toStdString();

  // A path that names nothing is told, and the main window still comes.
  const Run wrong = start({QStringLiteral("-u"), QStringLiteral("registrator@") + database(), QStringLiteral("--open"),
                           QStringLiteral("Datakilder/Finst ikkje"), QStringLiteral("--main-window-check")});
  ASSERT_TRUE(wrong.finished);
  EXPECT_EQ(wrong.exitCode, 0);
  EXPECT_TRUE(wrong.err.contains(QStringLiteral("Fann ikkje «Datakilder/Finst ikkje» i utforskaren")))
      << wrong.err.toStdString();
  EXPECT_TRUE(wrong.out.contains(QStringLiteral("hovudvindauge: vist"))) << wrong.out.toStdString();
}

}  // namespace
}  // namespace oxa::test
