/*
 * Forwards the database services' requests for dialogs to the callbacks in g_ui, which
 * SetDBServicesUi replaces as a set. Where a callback is not installed, the request raises an
 * error, except the retry question, which has a default answer.
 */
#include "OXA_DBServicesSupport.h"

namespace oxa {

namespace {
TOxaDBServicesUi g_ui;

[[noreturn]] void raiseNoDisplay() {
  throw Exception(QStringLiteral("Dette krever et vindu, og programmet har ingen skjerm."));
}
}  // namespace

void SetDBServicesUi(TOxaDBServicesUi ui) { g_ui = std::move(ui); }

// The default 1 means cancel, so nothing retries endlessly without a user.
int AskRetryConnect() { return g_ui.askRetryConnect ? g_ui.askRetryConnect() : 1; }

void ShowSessionLogonDialog(db::Session* session) {
  if (!g_ui.showLogonDialog) raiseNoDisplay();
  g_ui.showLogonDialog(session);
}

void ShowSessionChangePasswordDialog(db::Session* session) {
  if (!g_ui.showChangePasswordDialog) raiseNoDisplay();
  g_ui.showChangePasswordDialog(session);
}

void ShowBackgroundJob(std::shared_ptr<IOxaDBBackgroundThread> job, IOxaDBServices& services) {
  if (!g_ui.showBackgroundJob) raiseNoDisplay();
  g_ui.showBackgroundJob(std::move(job), services);
}

}  // namespace oxa
