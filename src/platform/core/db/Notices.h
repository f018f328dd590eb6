#pragma once
// What the server says beside a statement's answer: NOTICE and WARNING messages (RAISE NOTICE in a
// routine, a deprecated construct). Every session's connections hand them to one process-wide
// hook, which the program sets at start-up; without a hook they are dropped.

#include "oxa_platform_core_export.h"
#include <QtCore/QString>

#include <functional>

typedef struct pg_conn PGconn;

namespace oxa::db {

// Told the severity as the server names it, untranslated (NOTICE, WARNING, INFO, ...), and the
// message with its detail on a line of its own. It may be called on any thread, while the session
// that received the message is busy (so it may not run statements); what it raises is dropped.
using NoticeHook = std::function<void(const QString& severity, const QString& message)>;
// Replaces the hook; an empty one drops the messages again.
OXA_PLATFORM_CORE_EXPORT void setNoticeHook(NoticeHook hook);

// Hands the connection's messages to the hook; the access layer does it for each connection it
// opens.
void receiveNotices(PGconn* conn);

}  // namespace oxa::db
