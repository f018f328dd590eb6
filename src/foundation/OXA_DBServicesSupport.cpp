/*
 * Puts up the user dialogs the database layer needs: a retry-or-cancel question, and the logon and
 * password dialogs, which live on the stack for one session and are gone when the call returns.
 */
#include "OXA_DBServicesSupport.h"

#include "L1basis.h"
#include "widgets/ChangePasswordDialog.h"
#include "widgets/LogonDialog.h"

namespace oxa {

int AskRetryConnect() {
  return ShowDialogWithMemory(QStringLiteral("Pålogging feilet"), mtError,
                              QStringLiteral("Klarte ikke å opprette ny kobling til databasen."), {},
                              {QStringLiteral("&Prøv på nytt"), QStringLiteral("&Avbryt")}, 0, 1, QString());
}

void ShowSessionLogonDialog(db::Session* session) {
  widgets::LogonDialog dialog(session);
  dialog.execute();
}

void ShowSessionChangePasswordDialog(db::Session* session) {
  widgets::ChangePasswordDialog dialog(session);
  ExecModalDialog(dialog);
}

}  // namespace oxa
