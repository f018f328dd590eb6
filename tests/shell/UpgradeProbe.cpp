// A small program under version control for the upgrade tests, built as version 1 and 2. It logs
// on with the logon handed to it (through the pipe a restart uses), checks its version against
// the database, upgrades and restarts itself like the program does, and writes what it saw into a
// report file that the test reads.
#include "L1basis.h"
#include "OXA_DynamicModuleVersionControl_Imp.h"
#include "OXA_FileUtils.h"
#include "OXA_VersionStamp.h"
#include "db/Session.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <cstdlib>

#if OXA_PROBE_VERSION == 2
OXA_VERSION_STAMP(2, 0, 0, 0, "ProductName=OXA prøve\n")
#else
OXA_VERSION_STAMP(1, 0, 0, 0, "ProductName=OXA prøve\n")
#endif

namespace {

QString g_report;

void report(const QByteArray& line) {
  QFile f(g_report);
  if (f.open(QIODevice::Append)) f.write(line + '\n');
}

// Right after the start the new process may still be setting up its arguments; they are read once
// they are there.
QByteArray procFile(qint64 pid, const char* name) {
  for (int i = 0; i < 200; ++i) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (!text.isEmpty()) return text;
    QThread::msleep(10);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const int at = args.indexOf(QStringLiteral("--report"));
  if (at < 0 || at + 1 >= args.size()) return 2;
  g_report = args[at + 1];
  // Nobody answers the messages: they are written to the report.
  oxa::SetDialogResponder([](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) report("message " + box->text().toUtf8());
    d.reject();
  });
  const QString own = QCoreApplication::applicationFilePath();
  const QByteArray version = oxa::OXA_FileUtils::FormatFileVersion(oxa::OXA_FileUtils::GetFileVersion64(own)).toUtf8();
  report("started " + version + " " + QByteArray::number(QCoreApplication::applicationPid()));
  report("arguments " + args.mid(1).join(u'|').toUtf8());

  const oxa::TOxaRestartLogon logon = oxa::TakeHandedOverLogon();
  oxa::db::Session session;
  session.setLogonUsername(logon.User);
  session.setLogonPassword(logon.Password);
  session.setLogonDatabase(logon.Database);
  try {
    session.logOn();
    report("logon " + logon.User.toUtf8());
  } catch (const std::exception& e) {
    report(QByteArray("logon failed ") + e.what());
    return 3;
  }

  oxa::TOxaModuleVersionControl control;
  QFile key(QStringLiteral(OXA_TEST_UPGRADE_PUBLIC_KEY));
  key.open(QIODevice::ReadOnly);
  control.SetPublicKey(key.readAll());
  control.SetSession(&session);
  try {
    if (control.CheckForNewVersion()) {
      control.UpgradeOutdated();
      if (control.RestartNeeded()) {
        const QString ini = control.GetRestartIniFile();
        oxa::TOxaModuleVersionControl::SetRestartTerminator([&](qint64 pid) {
          // The restarter waits for this process to end, so it is there to be looked at.
          QFile f(ini);
          f.open(QIODevice::ReadOnly);
          report("restart-file " + f.readAll().toHex());
          report("restarter " + QByteArray::number(pid));
          report("restarter-cmdline " + procFile(pid, "cmdline").toHex());
          report("restarter-environ " + procFile(pid, "environ").toHex());
          session.logOff();
          std::exit(0);
        });
        report("restarting");
        control.RestartApplication(true, logon);
      }
    }
  } catch (const std::exception& e) {
    report(QByteArray("error ") + e.what());
  }
  report("running " + version);
  // Stays until the test has looked at it (or a while has passed).
  const QString release = QFileInfo(g_report).absolutePath() + QStringLiteral("/release");
  for (int i = 0; i < 600 && !QFileInfo::exists(release); ++i) QThread::msleep(50);
  return 0;
}
