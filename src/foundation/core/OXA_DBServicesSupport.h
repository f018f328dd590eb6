#pragma once
// What the database services use of the user interface: the wait cursor around statements, the
// question after a failed connect of a clone, the logon dialogs and the window of a background
// job. The GUI half installs the dialogs (SetDBServicesUi); without them, a program with no display
// gets the answers a user would give who could not be asked: no retry, no logon, no job.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"

#include <functional>
#include <memory>

namespace oxa::db {
class Session;
}

namespace oxa {

class IOxaDBBackgroundThread;
class IOxaDBServices;

// Holds a wait token while it lives (when on is set).
class WaitCursor {
 public:
  explicit WaitCursor(bool on) : m_token(on ? TOxaWaitManager::CreateWait() : nullptr) {}

 private:
  std::shared_ptr<IOxaWaitToken> m_token;
};

// "Pålogging feilet": 0 for "&Prøv på nytt", 1 for "&Avbryt".
int AskRetryConnect();

void ShowSessionLogonDialog(oxa::db::Session* session);
void ShowSessionChangePasswordDialog(oxa::db::Session* session);

// Starts the job on a worker thread of its own, in a window that shows its progress and frees
// itself when closed.
void ShowBackgroundJob(std::shared_ptr<IOxaDBBackgroundThread> job, IOxaDBServices& services);

// The dialogs behind the routines above.
struct TOxaDBServicesUi {
  std::function<int()> askRetryConnect;
  std::function<void(oxa::db::Session*)> showLogonDialog;
  std::function<void(oxa::db::Session*)> showChangePasswordDialog;
  std::function<void(std::shared_ptr<IOxaDBBackgroundThread>, IOxaDBServices&)> showBackgroundJob;
};
OXA_FOUNDATION_CORE_EXPORT void SetDBServicesUi(TOxaDBServicesUi ui);

}  // namespace oxa
