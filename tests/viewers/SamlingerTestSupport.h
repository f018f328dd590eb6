#pragma once
// What the tests of the collection viewers share: a registrar's session with the collection's
// role and schema, the collection's demo model on it, and a host that docks the viewer as the search
// window does.

#include "SystemViewersTestSupport.h"

#include "OXA_DOABasis.h"

#include <QtWidgets/QMessageBox>

namespace oxa::test {

// A registrar's logon with the roles the search window enables for the collection, working in
// the collection's schema as the window of its table does.
inline std::unique_ptr<db::Session> collectionSession(const QString& role, const QString& schema) {
  auto s = userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, ") + role);
  s->setCurrentSchema(schema);
  return s;
}

}  // namespace oxa::test
