/*
 * Splits a parameter line into an argument vector and spawns the program with it.
 */
#include "OxaExecute.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <spawn.h>
#include <vector>

extern char** environ;

namespace oxainit {

bool RunProgram(const QString& program, const QString& parameters) {
  QList<QByteArray> args{QFile::encodeName(program)};
  for (const QString& p : QProcess::splitCommand(parameters)) args << p.toLocal8Bit();
  std::vector<char*> argv;
  // These pointers refer into args, which must stay alive and unchanged until the spawn call
  // returns.
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace oxainit
