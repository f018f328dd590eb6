#pragma once
// A logon started ahead of the session that will make it. A program given its logon on its command
// line knows it before it has made anything else: the server starts the backend and checks the
// password while the program builds its first windows, on a thread of its own. The first
// Session::logOn with the same user, password and database, made by a session without a module
// name (as a program's main session logs on), takes that connection, or its failure, instead of
// connecting once more. Any other logon connects as always.

#include "oxa_platform_core_export.h"
#include <QtCore/QString>

namespace oxa::db {

// Starts the logon; one that was started before and not taken is let go of.
OXA_PLATFORM_CORE_EXPORT void startLogOnAhead(const QString& user, const QString& password, const QString& database);
// Lets go of a logon started ahead that nobody took (closing its connection once it is made),
// without waiting for it. Nothing when there is none.
OXA_PLATFORM_CORE_EXPORT void cancelLogOnAhead() noexcept;

}  // namespace oxa::db
