#pragma once
// One statement run for a user who may only read: exactly one statement (a text of several is
// refused by the server), in a read-only transaction of its own that is rolled back afterwards,
// so that whatever it tries to write is refused and nothing it does stays.

#include "db/Session.h"

namespace oxa::db {

// A transaction with changes must not be open on the session (raises 25001); an open one without
// changes is ended first. Errors of the statement are raised as DbError.
Result ExecuteReadOnly(Session& session, const QByteArray& sql, const std::vector<BoundValue>& params = {});

}  // namespace oxa::db
