// The restarter: started by the program after an upgrade with the path of its restart file, it
// waits until the program has ended, puts the new files in place, starts the program again with
// its former parameters and removes the restart file.
//
// It trusts only a restart file that the program wrote into this user's private folder: the file
// and its folder must belong to the user and be closed to everyone else. Files are replaced only
// inside the program's own folder. The logon, when the program handed one over, is in an
// inherited pipe that the restarted program reads; the restarter never reads it.

#include "OxaExecute.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kCaption = "OxaInit";
std::unique_ptr<QApplication> g_app;
int g_argc = 1;
char* g_argv[] = {const_cast<char*>("oxainit"), nullptr};

// Without a screen (a server session, the tests) messages go to the error output and every
// question is answered with Cancel, so that nothing waits for a person who is not there.
bool interactive() {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("offscreen")) return false;
  return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
  std::fprintf(stderr, "%s: %s\n", kCaption, text.toLocal8Bit().constData());
  if (!interactive()) return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
  if (!g_app) g_app = std::make_unique<QApplication>(g_argc, g_argv);
  QMessageBox box(icon, QString::fromLatin1(kCaption), text, buttons);
  return QMessageBox::StandardButton(box.exec());
}

bool isPrivate(const QString& path, bool folder) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool isOwnRegularFile(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

bool isInside(const QString& path, const QString& folder) {
  return QDir::isAbsolutePath(path) && QDir::cleanPath(path).startsWith(folder);
}

// The process has ended (or is only waiting to be reaped).
bool processEnded(qint64 pid) {
  if (pid <= 0) return true;
  if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const int close = text.lastIndexOf(')');
  return close > 0 && close + 2 < text.size() && text.at(close + 2) == 'Z';
}

// Waits until the program that wrote the restart file has ended: 20 seconds, then the question.
bool waitForProgramEnd(qint64 pid) {
  for (;;) {
    for (int waited = 0; waited < 20000; waited += 20) {
      if (processEnded(pid)) return true;
      QThread::msleep(20);
    }
    if (message(QMessageBox::Warning,
                QStringLiteral(
                    "Kan ikkje overskrive ei fil som skal oppgradrast. Lukk alle program og forsøk på nytt!"),
                QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
      return false;
  }
}

bool forceDirectories(const QString& folder) {
  if (folder.isEmpty()) throw std::runtime_error("Cannot create directory");
  return QDir().mkpath(folder);
}

// Puts newFile in place of target, in one step.
bool replaceFile(const QString& newFile, const QString& target) {
  const QString folder = QFileInfo(target).absolutePath();
  if (!QFileInfo(folder).isDir() && !forceDirectories(folder)) return false;
  if (!isOwnRegularFile(newFile)) return false;
  return ::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(target).constData()) == 0;
}

struct RestartFile {
  QList<QPair<QString, QString>> rename;
  QString application;
  QString cmdline;
  qint64 handle = 0;
};

RestartFile readRestartFile(const QString& path) {
  RestartFile r;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return r;
  QString section;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith(u'[') && line.trimmed().endsWith(u']')) {
      section = line.trimmed().mid(1).chopped(1).toLower();
      continue;
    }
    const int eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    if (section == QStringLiteral("rename")) {
      r.rename.append({key, value});
    } else if (section == QStringLiteral("restart")) {
      if (key == QStringLiteral("application")) r.application = value;
      if (key == QStringLiteral("cmdline")) r.cmdline = value.trimmed();
      if (key == QStringLiteral("handle")) r.handle = value.toLongLong();
    }
  }
  return r;
}

// Removes the new files meant for the targets given, which were not put in place. Only the
// program's own temporary files in its folder go.
void removeUnusedNewFiles(const RestartFile& r, const QString& appFolder, const QStringList& targets) {
  for (const auto& [target, source] : r.rename) {
    if (target == QStringLiteral("NUL") || !targets.contains(target)) continue;
    if (!appFolder.isEmpty() && isInside(source, appFolder) &&
        QFileInfo(source).fileName().startsWith(QStringLiteral(".oxa")) && isOwnRegularFile(source))
      QFile::remove(source);
  }
}

int run(int argc, char** argv) {
  const QString iniName = argc > 1 ? QString::fromLocal8Bit(argv[1]).trimmed() : QString();
  if (iniName.isEmpty()) {
    message(QMessageBox::Information, QStringLiteral("Bruk: oxainit <inifilnamn>"));
    return 0;
  }
  const QString iniPath = QFileInfo(iniName).absoluteFilePath();
  const QString iniFolder = QFileInfo(iniPath).absolutePath();
  if (!isPrivate(iniPath, false) || !isPrivate(iniFolder, true)) {
    message(QMessageBox::Critical,
            QStringLiteral("Omstartfila [%1] er ikkje privat for brukaren og blir ikkje brukt.").arg(iniName));
    return 1;
  }
  const RestartFile r = readRestartFile(iniPath);
  QString appFolder;
  if (!r.application.isEmpty()) {
    if (!QDir::isAbsolutePath(r.application) || !QFileInfo(r.application).isFile()) {
      message(QMessageBox::Critical, QStringLiteral("Finn ikkje programmet [%1]").arg(r.application));
      return 1;
    }
    appFolder = QDir::cleanPath(QFileInfo(r.application).absolutePath()) + u'/';
  }

  if (!waitForProgramEnd(r.handle)) {
    // None of the new files is put in place: the program fetches them again when it offers the
    // upgrade at its next start.
    QStringList all;
    for (const auto& [target, source] : r.rename) all << target;
    removeUnusedNewFiles(r, appFolder, all);
    message(QMessageBox::Warning, QStringLiteral("Oppgraderinga vart avbroten. Programmet blir ikkje starta."));
    return 1;
  }

  QStringList failed;
  for (const auto& [target, source] : r.rename) {
    try {
      // Only files in the program's own folder are touched.
      if (appFolder.isEmpty() || !isInside(source, appFolder) ||
          (target != QStringLiteral("NUL") && !isInside(target, appFolder))) {
        failed << target;
      } else if (target == QStringLiteral("NUL")) {
        if (isOwnRegularFile(source) && !QFile::remove(source)) failed << source;
      } else if (!replaceFile(source, target)) {
        failed << target;
      }
    } catch (const std::exception&) {
      failed << target;
    }
  }
  // A new file that could not be put in place is of no more use: the program fetches it again
  // when it offers the upgrade at its next start.
  removeUnusedNewFiles(r, appFolder, failed);
  if (!failed.isEmpty())
    message(QMessageBox::Warning, QStringLiteral("Desse filene kunne ikkje bytast ut. Programmet tilbyr "
                                                 "oppgraderinga på nytt ved neste start:\n") +
                                      failed.join(u'\n'));

  if (!r.application.isEmpty()) {
    while (!oxainit::RunProgram(r.application, r.cmdline)) {
      if (message(QMessageBox::Warning, QStringLiteral("Klarte ikke å restarte applikasjonen"),
                  QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
        break;
    }
  }
  QFile::remove(iniPath);
  // The program wrote this copy of the restarter into the same private folder; it goes with it.
  const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
  if (QFileInfo(self).absolutePath() == iniFolder) QFile::remove(self);
  QDir().rmdir(iniFolder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    message(QMessageBox::Critical, QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
