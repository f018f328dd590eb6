/*
 * Opens sessions as the demo users and sends every statement through run, which binds, executes
 * and hands back the open query. The reading helpers and errorOf are layers over it, and count
 * goes through value. Nothing here commits, so ending the transaction is up to the calling test.
 */
#include "ServerTestSupport.h"

namespace oxa::test {

QString demoPassword(const QString& user) {
  // For registrator the variable is OXA_REGISTRATOR_PASSWORD; unset or empty, it leaves the user
  // name as the password.
  const QByteArray var = "OXA_" + user.toUpper().toLatin1() + "_PASSWORD";
  const QString fromEnv = qEnvironmentVariable(var.constData());
  return fromEnv.isEmpty() ? user : fromEnv;
}

std::unique_ptr<db::Session> registrator() {
  return newSessionAs(QStringLiteral("registrator"), demoPassword(QStringLiteral("registrator")));
}

std::unique_ptr<db::Session> administrator() {
  return newSessionAs(QStringLiteral("administrator"), demoPassword(QStringLiteral("administrator")));
}

std::unique_ptr<db::Query> run(db::Session& s, const QString& sql, std::initializer_list<Bind> binds) {
  auto q = std::make_unique<db::Query>(&s);
  q->setSql(sql);
  for (const Bind& b : binds) {
    q->declareVariable(b.name, b.type);
    q->setVariable(b.name, b.value);
  }
  q->execute();
  return q;
}

QVariant value(db::Session& s, const QString& sql, std::initializer_list<Bind> binds) {
  auto q = run(s, sql, binds);
  if (q->eof()) return {};
  return q->field(0);
}

QStringList column(db::Session& s, const QString& sql, std::initializer_list<Bind> binds) {
  auto q = run(s, sql, binds);
  QStringList out;
  for (; !q->eof(); q->next()) out << q->fieldAsString(0);
  return out;
}

qint64 count(db::Session& s, const QString& fromWhere, std::initializer_list<Bind> binds) {
  // fromWhere is pasted in as SQL text, so it may hold joins and a where clause; only values can
  // go through binds.
  return value(s, QStringLiteral("select count(*) from ") + fromWhere, binds).toLongLong();
}

db::DbError errorOf(db::Session& s, const QString& sql, std::initializer_list<Bind> binds) {
  try {
    run(s, sql, binds);
  } catch (const db::DbError& e) {
    return e;
  }
  return db::DbError(QString(), QString(), -1);
}

}  // namespace oxa::test
