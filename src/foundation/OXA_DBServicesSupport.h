#pragma once
// What the database services use of the user interface: the wait cursor around statements, the
// question after a failed connect of a clone, and the logon dialogs.

#include "OXA_Basis.h"

#include <memory>

namespace oxa::db {
class Session;
}

namespace oxa {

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

}  // namespace oxa
