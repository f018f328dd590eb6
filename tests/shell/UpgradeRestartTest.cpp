// The whole upgrade as a user meets it: the program (version 1) starts, finds version 2 stored and
// signed in the database, fetches and checks it, puts it in place and restarts through the
// restarter, and the restarted program is version 2 and logged on again, without the password
// having been in the restart file, on a command line or in an environment.
#include "DbTestSupport.h"
#include "VersionControlTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtCore/QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace oxa;
using namespace oxa::test;

namespace {

QMap<QByteArray, QList<QByteArray>> readReport(const QString& path) {
  QMap<QByteArray, QList<QByteArray>> lines;
  for (const QByteArray& line : readFile(path).split('\n')) {
    const int blank = line.indexOf(' ');
    if (blank > 0) lines[line.left(blank)] << line.mid(blank + 1);
  }
  return lines;
}

QByteArray procFile(qint64 pid, const char* name) {
  QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts the program as the logon dialog would leave it: the logon in a pipe on descriptor 3.
pid_t startProgram(const QString& program, const QStringList& args, const QByteArray& logon) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  if (::write(fds[1], logon.constData(), size_t(logon.size())) != logon.size()) return -1;
  ::close(fds[1]);
  QList<QByteArray> env;
  for (char** e = environ; *e; ++e) env << QByteArray(*e);
  env << "OXA_LOGON_FD=3"
      << "QT_QPA_PLATFORM=offscreen";
  std::vector<char*> envp;
  for (QByteArray& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  QList<QByteArray> argList{QFile::encodeName(program)};
  for (const QString& a : args) argList << a.toUtf8();
  std::vector<char*> argv;
  for (QByteArray& a : argList) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 3);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  return rc == 0 ? pid : -1;
}

TEST(UpgradeRestartTest, TheProgramUpgradesItselfRestartsAndIsTheNewVersionWithoutThePasswordLeaking) {
  QTemporaryDir program, stage;
  ASSERT_TRUE(program.isValid() && stage.isValid());
  const QString name = uniqueName(QStringLiteral("oxaprobe")).toLower();
  const QString user = uniqueName(QStringLiteral("oxa_upg"));
  const QString password = QStringLiteral("Hemmeleg-") + QUuid::createUuid().toString(QUuid::Id128);
  adminExec(QStringLiteral("create role %1 login password '%2'").arg(user, password));
  struct Cleanup {
    QString user, name;
    ~Cleanup() {
      forgetProgram(name);
      adminExec(QStringLiteral("drop role if exists %1").arg(user));
    }
  } cleanup{user, name};

  // The administrator stores version 2.
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_V2), stage.filePath(name));
  {
    auto session = newSession();
    TOxaModuleVersionControl admin;
    admin.SetApplicationFile(stage.filePath(name));
    admin.SetSession(session.get());
    useTestKeys(admin);
    admin.RegisterApplication();
    session->commit();
  }

  const QString file = program.filePath(name);
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_V1), file);
  const QString report = program.filePath(QStringLiteral("report.txt"));
  const QByteArray logon = user.toUtf8() + '\0' + password.toUtf8() + '\0' + connectionString().toUtf8();
  const pid_t first = startProgram(file,
                                   {QStringLiteral("-a"), QStringLiteral("12"), QStringLiteral("--report"), report},
                                   logon);
  ASSERT_GT(first, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The restarted program reports itself.
  QElapsedTimer timer;
  timer.start();
  auto lines = readReport(report);
  while (!lines.contains("running") && timer.elapsed() < 60000) {
    QThread::msleep(100);
    lines = readReport(report);
  }
  const QByteArray all = readFile(report);
  ASSERT_EQ(lines.value("started").size(), 2) << all.toStdString();
  EXPECT_TRUE(lines.value("started")[0].startsWith("1.0.0.0 ")) << all.toStdString();
  EXPECT_TRUE(lines.value("started")[1].startsWith("2.0.0.0 ")) << all.toStdString();
  EXPECT_EQ(lines.value("running"), QList<QByteArray>{"2.0.0.0"}) << all.toStdString();
  // Logged on both times; the second time with the logon the restart handed over.
  EXPECT_EQ(lines.value("logon"), (QList<QByteArray>{user.toUtf8(), user.toUtf8()})) << all.toStdString();
  // Its own parameters were kept.
  ASSERT_EQ(lines.value("arguments").size(), 2);
  EXPECT_EQ(lines.value("arguments")[1], "-a|12|--report|" + report.toUtf8());
  EXPECT_FALSE(lines.contains("message")) << all.toStdString();
  EXPECT_EQ(readFile(file), readFile(QStringLiteral(OXA_TEST_PROBE_V2)));

  // Where the password must not be: the restart file, the restarter's command line and
  // environment, the restarted program's command line and environment.
  const qint64 restarted = lines.value("started")[1].split(' ').value(1).toLongLong();
  const QByteArray restartFile = QByteArray::fromHex(lines.value("restart-file").value(0));
  ASSERT_FALSE(restartFile.isEmpty()) << all.toStdString();
  EXPECT_TRUE(restartFile.contains(QByteArray("application=" + QFile::encodeName(file)))) << restartFile.toStdString();
  const QByteArray restarterCmdline = QByteArray::fromHex(lines.value("restarter-cmdline").value(0));
  const QByteArray restarterEnviron = QByteArray::fromHex(lines.value("restarter-environ").value(0));
  ASSERT_TRUE(restarterCmdline.contains("oxainit")) << restarterCmdline.toStdString();
  ASSERT_FALSE(restarterEnviron.isEmpty());
  const QByteArray programCmdline = procFile(restarted, "cmdline");
  const QByteArray programEnviron = procFile(restarted, "environ");
  ASSERT_TRUE(programCmdline.contains(QFile::encodeName(name)));
  ASSERT_FALSE(programEnviron.isEmpty());
  const QByteArray secret = password.toUtf8();
  for (const auto& [what, text] :
       {std::pair{"restart file", restartFile}, std::pair{"restarter command line", restarterCmdline},
        std::pair{"restarter environment", restarterEnviron}, std::pair{"program command line", programCmdline},
        std::pair{"program environment", programEnviron}})
    EXPECT_FALSE(text.contains(secret)) << what;

  QFile(program.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly);
  for (int i = 0; i < 100 && ::kill(pid_t(restarted), 0) == 0; ++i) QThread::msleep(50);
}

}  // namespace
