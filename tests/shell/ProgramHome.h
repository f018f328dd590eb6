#pragma once
// The home of a user who starts the program as the run command does, for the program run in the
// test's own process: a service naming the test database over the loopback address, the user's
// password in the password file (the demo's passwords are the users' names), and a folder of its
// own for the program's settings. The process's environment points at it. The program itself is
// started from here with its command line as a list.

#include "DbTestSupport.h"
#include "OXA_ProgramModules.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace oxa::test {

// Runs the program through its own start-up with the arguments (the first is the program's name),
// as the run command starts it; answers its exit code.
inline int RunProgramWith(const QStringList& arguments) {
  std::vector<QByteArray> bytes;
  for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  int argc = int(bytes.size());
  return RunProgram(argc, argv.data());
}

// The program's folder, its package folder, where the test lies beside the program: known before
// the program makes its application object.
inline QDir ProgramFolder() {
  return QDir(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath());
}

class ProgramHome {
 public:
  // The home of the user, whose logon names the service.
  void make(const QString& service, const QString& user) {
    ASSERT_TRUE(m_home.isValid());
    QDir(m_home.path()).mkpath(QStringLiteral("config"));
    write(QStringLiteral("pg_service.conf"), QStringLiteral("[%1]\nhost=127.0.0.1\nport=%2\ndbname=%3\n")
                                                 .arg(service, qEnvironmentVariable("PGPORT"), databaseName()));
    write(QStringLiteral("pgpass"), QStringLiteral("*:*:%1:%2:%2\n").arg(databaseName(), user));
    QFile::setPermissions(m_home.filePath(QStringLiteral("pgpass")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("PGSERVICEFILE", m_home.filePath(QStringLiteral("pg_service.conf")).toLocal8Bit());
    qputenv("PGPASSFILE", m_home.filePath(QStringLiteral("pgpass")).toLocal8Bit());
  }

 private:
  void write(const QString& name, const QString& text) {
    QFile f(m_home.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }

  QTemporaryDir m_home;
};

}  // namespace oxa::test
