#pragma once
// What the tests of the server side share: sessions as the demo users, and statements with named
// binds run the way the program runs them.

#include "DbTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <initializer_list>
#include <memory>

namespace oxa::test {

// The demo users' passwords, as db/build.sh set them.
QString demoPassword(const QString& user);

std::unique_ptr<db::Session> registrator();
std::unique_ptr<db::Session> administrator();

// A named bind of a statement.
struct Bind {
  QString name;
  db::DataType type;
  QVariant value;
};

// Runs a statement with its binds and keeps the result for reading.
std::unique_ptr<db::Query> run(db::Session& s, const QString& sql, std::initializer_list<Bind> binds = {});
// The first column of the first row; an invalid variant when there is no row.
QVariant value(db::Session& s, const QString& sql, std::initializer_list<Bind> binds = {});
// The first column of every row, as text.
QStringList column(db::Session& s, const QString& sql, std::initializer_list<Bind> binds = {});
qint64 count(db::Session& s, const QString& fromWhere, std::initializer_list<Bind> binds = {});

// The statement's error, or an empty one with code -1 when it succeeded.
db::DbError errorOf(db::Session& s, const QString& sql, std::initializer_list<Bind> binds = {});

}  // namespace oxa::test
