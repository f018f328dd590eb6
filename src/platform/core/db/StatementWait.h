#pragma once
// What the session's wait hook shows while the main thread waits for a statement (the question
// about a row another user holds) asks here whether that wait is over.

#include "oxa_platform_core_export.h"
#include <QtCore/QtGlobal>

namespace oxa::db {

// From within the wait hook on the main thread: whether the statement being waited for there is
// the one of the session with this serial, and its answer has come (or its connection broke).
OXA_PLATFORM_CORE_EXPORT bool WaitedStatementEnded(quint64 sessionSerial);

}  // namespace oxa::db
