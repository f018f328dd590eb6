/*
 * Keeps the user's named settings by calling one database package: each read, write and delete
 * passes through package(), which refuses to go on without a session, and then calls the package's
 * function or procedure by name. Nothing is kept on this side but the package object and its
 * session pointer. The variant with its own session holds the cloned services for as long as the
 * register lives, and CommitDBRegister is the separate step that makes written values permanent.
 */
#include "Oxa_DBregisterImp.h"

#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/DbError.h"
#include "db/Session.h"

namespace oxa {

TOxa_DBregister::TOxa_DBregister(db::Session* session) : m_package(std::make_unique<TOxaOraclePackage>()) {
  m_package->PackageName = QStringLiteral("Pk_register");
  m_package->Session = session;
}

TOxa_DBregister::~TOxa_DBregister() = default;

db::Session* TOxa_DBregister::GetSession() { return m_package->Session; }
void TOxa_DBregister::SetSession(db::Session* session) { m_package->Session = session; }

TOxaOraclePackage* TOxa_DBregister::package() {
  // A register without a session fails as a call on a session that is not logged on does.
  if (!m_package->Session)
    throw db::DbError(QStringLiteral("Ikke koblet til databasen"), QStringLiteral("08003"),
                      db::ErrorCode::NotConnected);
  return m_package.get();
}

bool TOxa_DBregister::PropertyExists(const QString& name) {
  return package()->CallFunction(QStringLiteral("egenskapExist"), {name}).toBool();
}

QString TOxa_DBregister::ReadAsString(const QString& name) {
  return package()->CallFunction(QStringLiteral("ReadAsString"), {name}).toString();
}

int TOxa_DBregister::ReadAsInteger(const QString& name) {
  // A value that does not convert to a number also comes back as 0, without an error.
  return package()->CallFunction(QStringLiteral("ReadAsInteger"), {name}).toInt();
}

bool TOxa_DBregister::ReadAsBoolean(const QString& name) {
  return package()->CallFunction(QStringLiteral("ReadAsBoolean"), {name}).toBool();
}

void TOxa_DBregister::WriteAsString(const QString& name, const QString& value) {
  package()->CallProcedure(QStringLiteral("writeAsString"), {name, value});
}

void TOxa_DBregister::WriteAsInteger(const QString& name, int value) {
  package()->CallProcedure(QStringLiteral("writeAsInteger"), {name, value});
}

void TOxa_DBregister::WriteAsBoolean(const QString& name, bool value) {
  package()->CallProcedure(QStringLiteral("writeAsBoolean"), {name, value});
}

void TOxa_DBregister::DeleteFromRegister(const QString& name) {
  package()->CallProcedure(QStringLiteral("deleteFromRegister"), {name});
}

// The base class is constructed before m_services, so the session is fetched while the parameter
// still holds the services; they are moved into the member afterwards.
TOxa_OwnSessionDBregister::TOxa_OwnSessionDBregister(std::shared_ptr<IOxaDBServices> services)
    : TOxa_DBregister(MustGetDBSession(services.get())), m_services(std::move(services)) {}

TOxa_OwnSessionDBregister::~TOxa_OwnSessionDBregister() {
  // The register's package must not outlive the session it points at.
  SetSession(nullptr);
}

std::shared_ptr<IOxa_DBregister> CreateDBRegister(db::Session* session) {
  return std::make_shared<TOxa_DBregister>(session);
}

std::shared_ptr<IOxa_DBregister> CreateDBRegisterOnOwnSession(IOxaDBServices& services) {
  return std::make_shared<TOxa_OwnSessionDBregister>(services.CloneConnection());
}

// Commits whatever is pending on the register's session. For a register made with CreateDBRegister
// on a shared session that includes the other users' edits on it.
void CommitDBRegister(IOxa_DBregister& registry) {
  db::Session* session = registry.GetSession();
  OXA_ASSERT_MSG(session, QStringLiteral("Registeret har ingen databasesesjon"));
  session->commit();
}

}  // namespace oxa
