// The dialogs of the database services and of the session monitor, installed as the core's user
// interface by InitFoundationGUI.
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBServicesSupport.h"
#include "OXA_DOABackgroundThread.h"
#include "OXA_DoaSessionMonitor.h"

#include "widgets/ChangePasswordDialog.h"
#include "widgets/LogonDialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>

namespace oxa {

namespace {

int askRetryConnect() {
  return ShowDialogWithMemory(QStringLiteral("Pålogging feilet"), mtError,
                              QStringLiteral("Klarte ikke å opprette ny kobling til databasen."), {},
                              {QStringLiteral("&Prøv på nytt"), QStringLiteral("&Avbryt")}, 0, 1, QString());
}

void showLogonDialog(db::Session* session) {
  widgets::LogonDialog dialog(session);
  dialog.execute();
}

void showChangePasswordDialog(db::Session* session) {
  widgets::ChangePasswordDialog dialog(session);
  ExecModalDialog(dialog);
}

void showBackgroundJob(std::shared_ptr<IOxaDBBackgroundThread> job, IOxaDBServices& services) {
  new TOxaDOADBBackgroundThreadWindow(std::move(job), services);  // frees itself when closed
}

bool askBlocked(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Retry | QMessageBox::Cancel);
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.show();
  box.raise();
  box.activateWindow();
  // The other user may save or undo while the question is up: then the statement has gone through,
  // and the question closes by itself rather than keep the session waiting for a click.
  QTimer ended;
  QObject::connect(&ended, &QTimer::timeout, &box, [&box] {
    if (BlockedStatementHasEnded()) box.done(QMessageBox::Retry);
  });
  ended.start(100);
  return box.exec() == QMessageBox::Cancel;
}

void showBroadcast(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  // The text comes from another user through the database: shown as it is, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void InitDBServicesDialogs() {
  SetDBServicesUi({askRetryConnect, showLogonDialog, showChangePasswordDialog, showBackgroundJob});
  SetSessionMonitorDefaultUi({askBlocked, showBroadcast});
}

}  // namespace oxa
