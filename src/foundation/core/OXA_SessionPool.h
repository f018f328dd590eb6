#pragma once
// Ready sessions for windows. A window works, posts and commits on a session of its own; logging
// one on when the window opens costs a logon, the role switch and a cold server process. Instead,
// a few sessions of the user are kept logged on, with the roles, schema and session language a
// fresh logon of the main session would get, prepared in the background after the logon and after
// each hand-out. A window takes one, has it to itself while it is open, and gives it back when it
// closes. Only a clean session goes back (no transaction, nothing held on the server, the same
// logon), and only once what the window owned is gone; a session with a pending change is logged
// off as a closed window's session always was, never handed to another window.
// A session whose connection the server ended is never handed out.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>

#include <QtCore/QtGlobal>

#include <memory>

namespace oxa::db {
class Session;
}

namespace oxa {

class IOxaDBServices;

// The roles and current schema of a session, as a clone of it takes them over.
struct TOxaSessionSettings {
  QString Roles;   // as oxa_role_admin.get_enabled_roles() answers them; empty: none
  QString Schema;  // as sys_context('userenv', 'current_schema') answers it
  bool operator==(const TOxaSessionSettings&) const = default;
};
// Reads them from the server; raises the database's error.
OXA_FOUNDATION_CORE_EXPORT TOxaSessionSettings ReadSessionSettings(oxa::db::Session* session);

// What the user's settings say of the server connections the program keeps (the group
// "Software/OXA/Database" of the per-user settings):
//  - "ReadyWindowSessions": how many sessions stand ready for new windows (default 1; 0 keeps none,
//    and every window logs on when it opens);
//  - "ReaderIdleSeconds": how long a reading connection that no result uses stays open (default
//    30; a negative value keeps it while its session lasts).
OXA_FOUNDATION_CORE_EXPORT int ReadyWindowSessionsSetting();
int ReaderIdleSecondsSetting();
// Puts the reader idle time of the settings in force for every session of the program.
OXA_FOUNDATION_CORE_EXPORT void ApplyConnectionSettings();

// Starts keeping up to size sessions ready for the windows of source's user (by the setting when
// size is negative; none for 0, though the user's job session is still kept between jobs).
// Nothing when source has its ready sessions already. The sessions go with source, or with
// StopWindowSessions.
OXA_FOUNDATION_CORE_EXPORT void StartWindowSessions(oxa::db::Session* source, int size = -1);
// Logs off every ready session of source and prepares no more; waits for a logon under way.
OXA_FOUNDATION_CORE_EXPORT void StopWindowSessions(oxa::db::Session* source);
// How many sessions stand ready for source's windows now (0 without ready sessions).
OXA_FOUNDATION_CORE_EXPORT int ReadyWindowSessionCount(oxa::db::Session* source);
// Waits up to timeoutMs (handling events meanwhile) until that many stand ready and none is in the
// making or coming back; answers whether they do.
OXA_FOUNDATION_CORE_EXPORT bool WaitForReadyWindowSessions(oxa::db::Session* source, int count, int timeoutMs);

// A read of the program's own tables on source's connection that switches none of its settings
// (roles, schema, language), as a window's opening read of its layouts: made within one of these,
// it does not send the next window to read source's settings again (TakeWindowConnection reads
// them after anything ran on source's connection). Only a single statement run within is let
// pass: anything more run on the connection meanwhile, from here or elsewhere, still counts.
class OXA_FOUNDATION_CORE_EXPORT TOxaSettingsUntouched {
 public:
  explicit TOxaSettingsUntouched(oxa::db::Session* source);
  ~TOxaSettingsUntouched();
  TOxaSettingsUntouched(const TOxaSettingsUntouched&) = delete;
  TOxaSettingsUntouched& operator=(const TOxaSettingsUntouched&) = delete;

 private:
  oxa::db::Session* m_source;
  quint64 m_before = 0;
};

// Database services for a new window: over a ready session of services' session when it has them,
// else over a new clone of it (as CloneConnection). The session goes back when the last holder of
// the services lets go of them.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaDBServices> TakeWindowConnection(IOxaDBServices& services);

// Database services for a job (a scan's upload, a batch insertion, an automatic upload, a write of
// the folder tree), over the user's job session: one session that jobs use one after another, so
// that a batch of a hundred scans costs one logon, not a hundred. It has the current schema and
// roles of services' session when taken. A job that asks while another has the job session gets a
// clone of its own for as long as it runs. When the last holder lets go (on the thread that took
// it), the session is kept for the next job if nothing is left open on it, and logged off after
// half a minute without a job; one left with a transaction or a result open is logged off. Without
// ready sessions for the user (StartWindowSessions), a clone as CloneConnection.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaDBServices> TakeJobConnection(IOxaDBServices& services);
// Whether the job session of source's user is logged on and waiting for a job (for tests).
OXA_FOUNDATION_CORE_EXPORT bool JobSessionWaiting(oxa::db::Session* source);

}  // namespace oxa
