// The restarter, run as the program runs it: a restart file in a private folder, new files next
// to their targets in the program's folder, and the program started again with its parameters.
#include <QtCore/QDir>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text,
               QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  f.close();
  f.setPermissions(mode);
}

struct RestarterRun {
  int exitCode = -1;
  QString errors;
};

RestarterRun runRestarter(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(OXA_TEST_RESTARTER), args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

class RestarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_private.isValid() && m_program.isValid());
    ::chmod(QFile::encodeName(m_private.path()).constData(), 0700);
    // The "program": writes its parameters, one a line, next to itself, and only then gives the
    // file its name, so that a file under that name is whole (even without parameters).
    writeFile(m_program.filePath(QStringLiteral("prog")),
              "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do echo \"$a\"; done > \"$d/started.tmp\"\n"
              "mv \"$d/started.tmp\" \"$d/started.txt\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(m_program.filePath(QStringLiteral("oxa.so")), "old");
    writeFile(m_program.filePath(QStringLiteral(".oxaNEW")), "new");
  }

  QString ini() const { return m_private.filePath(QStringLiteral("ini1234.tmp")); }
  QString prog() const { return m_program.filePath(QStringLiteral("prog")); }
  QString started() const { return m_program.filePath(QStringLiteral("started.txt")); }
  // Whether the program has started and written its parameters, waiting for it as long as the
  // tests wait for anything.
  bool waitStarted() const {
    const QDeadlineTimer limit(20000);
    while (!QFileInfo::exists(started()) && !limit.hasExpired()) QThread::msleep(10);
    return QFileInfo::exists(started());
  }
  QByteArray restartSection(const QString& cmdline, qint64 handle = 0) const {
    return "[restart]\napplication=" + QFile::encodeName(prog()) + "\ncmdline=" + cmdline.toUtf8() +
           "\nhandle=" + QByteArray::number(handle) + "\n";
  }

  QTemporaryDir m_private;
  QTemporaryDir m_program;
};

TEST_F(RestarterTest, WithoutAParameterItOnlySaysHowToUseIt) {
  const RestarterRun r = runRestarter({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("Bruk: oxainit <inifilnamn>")));
}

TEST_F(RestarterTest, ReplacesTheFilesAndStartsTheProgramWithItsParameters) {
  writeFile(ini(), "[rename]\n" + QFile::encodeName(m_program.filePath(QStringLiteral("oxa.so"))) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                       restartSection(QStringLiteral(" -a 12 \"to ord\"")));
  const RestarterRun r = runRestarter({QStringLiteral("  ") + ini() + QStringLiteral(" ")});
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  ASSERT_TRUE(waitStarted());
  EXPECT_EQ(readFile(started()), "-a\n12\nto ord\n");
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "new");
  EXPECT_FALSE(QFileInfo::exists(m_program.filePath(QStringLiteral(".oxaNEW"))));
  EXPECT_FALSE(QFileInfo::exists(ini()));
}

TEST_F(RestarterTest, AnEmptyRenameSectionStartsTheProgramAtOnce) {
  writeFile(ini(), "[rename]\n" + restartSection(QStringLiteral("  -x  ")));
  const RestarterRun r = runRestarter({ini()});
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  ASSERT_TRUE(waitStarted());
  EXPECT_EQ(readFile(started()), "-x\n");
  EXPECT_FALSE(QFileInfo::exists(ini()));
}

TEST_F(RestarterTest, WaitsForTheOldProgramToEnd) {
  QProcess old;
  old.start(QStringLiteral("cat"));  // runs until its input closes, when the test says so
  ASSERT_TRUE(old.waitForStarted());
  writeFile(ini(), "[rename]\n" + QFile::encodeName(m_program.filePath(QStringLiteral("oxa.so"))) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                       restartSection(QString(), old.processId()));
  QProcess restarter;
  restarter.start(QStringLiteral(OXA_TEST_RESTARTER), {ini()});
  ASSERT_TRUE(restarter.waitForStarted());
  // Until the restarter sleeps between its looks at the old program: it has read the restart file
  // and not put the new files in place.
  const QString wchan = QStringLiteral("/proc/%1/wchan").arg(restarter.processId());
  // Seen once is enough: it wakes between its sleeps to look, and a second look may fall there.
  bool sleeping = false;
  for (int i = 0; i < 4000 && !(sleeping = readFile(wchan).contains("nanosleep")); ++i) QThread::msleep(5);
  ASSERT_TRUE(sleeping) << "the restarter does not wait";
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "old");  // still waiting
  old.closeWriteChannel();
  old.waitForFinished();
  ASSERT_TRUE(restarter.waitForFinished(30000));
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "new");
}

TEST_F(RestarterTest, FilesOutsideTheProgramsFolderAreNotTouched) {
  QTemporaryDir elsewhere;
  writeFile(elsewhere.filePath(QStringLiteral("victim")), "keep");
  writeFile(ini(), "[rename]\n" + QFile::encodeName(elsewhere.filePath(QStringLiteral("victim"))) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                       "NUL=" + QFile::encodeName(elsewhere.filePath(QStringLiteral("victim"))) + "\n" +
                       restartSection(QString()));
  const RestarterRun r = runRestarter({ini()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("kunne ikkje bytast ut"))) << r.errors.toStdString();
  EXPECT_EQ(readFile(elsewhere.filePath(QStringLiteral("victim"))), "keep");
  EXPECT_FALSE(QFileInfo::exists(m_program.filePath(QStringLiteral(".oxaNEW")))) << "the unused new file goes";
  EXPECT_TRUE(waitStarted());  // the old version runs on and offers the upgrade again
}

// A replace that fails (here the target is a folder) is reported, leaves the target as it was and
// takes the new file away, so that the program's folder keeps no temporary files.
TEST_F(RestarterTest, AFailedReplaceLeavesNoTemporaryFileBehind) {
  const QString folder = m_program.filePath(QStringLiteral("oxa.d"));
  ASSERT_TRUE(QDir().mkpath(folder));
  writeFile(folder + QStringLiteral("/inni"), "keep");
  writeFile(m_program.filePath(QStringLiteral("ikkje-mi")), "other");
  writeFile(ini(), "[rename]\n" + QFile::encodeName(folder) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                       // A file of another name in the folder is never the restarter's to remove.
                       QFile::encodeName(folder) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral("ikkje-mi"))) + "\n" +
                       restartSection(QString()));
  const RestarterRun r = runRestarter({ini()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("kunne ikkje bytast ut"))) << r.errors.toStdString();
  EXPECT_EQ(readFile(folder + QStringLiteral("/inni")), "keep");
  EXPECT_FALSE(QFileInfo::exists(m_program.filePath(QStringLiteral(".oxaNEW"))));
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("ikkje-mi"))), "other");
  const QStringList left = QDir(m_program.path()).entryList({QStringLiteral(".oxa*")}, QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  EXPECT_TRUE(waitStarted());
}

// The program does not end and nobody is there to say retry: the upgrade is given up, the old
// files stay, the new one goes, and the program is not started.
TEST_F(RestarterTest, AnUpgradeGivenUpLeavesNoTemporaryFileBehind) {
  QProcess old;
  old.start(QStringLiteral("cat"));  // runs until its input closes
  ASSERT_TRUE(old.waitForStarted());
  writeFile(ini(), "[rename]\n" + QFile::encodeName(m_program.filePath(QStringLiteral("oxa.so"))) + "=" +
                       QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                       restartSection(QString(), old.processId()));
  const RestarterRun r = runRestarter({ini()});
  old.closeWriteChannel();
  old.waitForFinished();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("Oppgraderinga vart avbroten"))) << r.errors.toStdString();
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "old");
  const QStringList left = QDir(m_program.path()).entryList({QStringLiteral(".oxa*")}, QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(started()));
}

TEST_F(RestarterTest, ARestartFileOthersCouldHaveWrittenIsNotUsed) {
  const QByteArray text = "[rename]\n" + QFile::encodeName(m_program.filePath(QStringLiteral("oxa.so"))) + "=" +
                          QFile::encodeName(m_program.filePath(QStringLiteral(".oxaNEW"))) + "\n" +
                          restartSection(QString());
  const struct {
    const char* what;
    mode_t fileMode;
    mode_t folderMode;
  } cases[] = {{"file readable by the group", 0640, 0700},
               {"file writable by all", 0666, 0700},
               {"folder open to all", 0600, 0777}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(ini(), text);
    ::chmod(QFile::encodeName(ini()).constData(), c.fileMode);
    ::chmod(QFile::encodeName(m_private.path()).constData(), c.folderMode);
    const RestarterRun r = runRestarter({ini()});
    ::chmod(QFile::encodeName(m_private.path()).constData(), 0700);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("er ikkje privat"))) << r.errors.toStdString();
    EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "old");
    EXPECT_FALSE(QFileInfo::exists(started()));
  }
  // A link to a restart file is not followed.
  writeFile(m_program.filePath(QStringLiteral("real.tmp")), text);
  QFile::remove(ini());
  ASSERT_TRUE(QFile::link(m_program.filePath(QStringLiteral("real.tmp")), ini()));
  EXPECT_EQ(runRestarter({ini()}).exitCode, 1);
  EXPECT_EQ(readFile(m_program.filePath(QStringLiteral("oxa.so"))), "old");
}

TEST_F(RestarterTest, AProgramThatCannotStartIsReportedAndTheRestartFileStillGoes) {
  QFile::setPermissions(prog(), QFile::ReadOwner | QFile::WriteOwner);
  writeFile(ini(), "[rename]\n" + restartSection(QString()));
  const RestarterRun r = runRestarter({ini()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.errors.contains(QStringLiteral("Klarte ikke å restarte applikasjonen"))) << r.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(ini()));
}

}  // namespace
