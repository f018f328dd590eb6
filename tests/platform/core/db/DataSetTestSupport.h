#pragma once
// Tables the data set tests make for themselves, and small helpers around them.

#include "DbTestSupport.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Session.h"

#include <gtest/gtest.h>

namespace oxa::test {

// Runs one statement on the session and answers the first column of its first row as text.
inline QString selectText(db::Session& s, const QString& sql) {
  db::Query q(&s);
  q.setSql(sql);
  q.execute();
  return q.eof() ? QString() : q.fieldAsString(0);
}

inline qint64 selectInt(db::Session& s, const QString& sql) { return selectText(s, sql).toLongLong(); }

inline void exec(db::Session& s, const QString& sql) {
  db::Query q(&s);
  q.setSql(sql);
  q.execute();
}

// A keyed table of the test's own with 50 rows (id 1..50, name 'name <id>'), a sequence
// starting at 1000 and a view over it; dropped afterwards.
class DataSetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_ds"));
    sequence = table + QStringLiteral("_seq");
    view = table + QStringLiteral("_v");
    adminExec(QStringLiteral(
                  "create table %1 (id integer primary key, name varchar(40) not null, amount numeric(10,2),"
                  " born date, flag boolean, note text default 'from server', picture bytea);"
                  "insert into %1 (id, name, amount, born, flag)"
                  " select g, 'name ' || g, g * 1.5, date '2000-01-01' + g, g % 2 = 0 from generate_series(1, 50) g;"
                  "create sequence %2 start 1000;"
                  "create view %3 as select id, name, amount from %1")
                  .arg(table, sequence, view));
    session = newSession();
    other = newSession();
  }
  void TearDown() override {
    if (other && other->isConnected()) other->rollback();
    other.reset();
    if (session && session->isConnected()) session->rollback();
    session.reset();
    for (const QString& t : extraTables) adminExec(QStringLiteral("drop table if exists %1").arg(t));
    adminExec(QStringLiteral("drop view if exists %1; drop table if exists %2; drop sequence if exists %3")
                  .arg(view, table, sequence));
  }

  // One more table of the test's own, made by the SQL (%1 is its name) and dropped after the
  // sessions are gone.
  QString makeTable(const QString& prefix, const QString& sql) {
    const QString name = uniqueName(prefix);
    extraTables << name;
    adminExec(QString(sql).replace(QStringLiteral("%1"), name));
    return name;
  }

  // A data set over the whole table in key order.
  std::unique_ptr<db::DataSet> tableDataSet(int readBuffer = 25) {
    auto ds = std::make_unique<db::DataSet>(session.get());
    ds->setSql(QStringLiteral("select * from %1 order by id").arg(table));
    ds->setReadBuffer(readBuffer);
    return ds;
  }

  // What a separate, committed view of the table holds.
  QString nameInDatabase(int id) {
    auto s = newSession();
    return selectText(*s, QStringLiteral("select coalesce(name, '<null>') from %1 where id = %2").arg(table).arg(id));
  }
  qint64 rowsInDatabase() {
    auto s = newSession();
    return selectInt(*s, QStringLiteral("select count(*) from %1").arg(table));
  }

  QString table, sequence, view;
  QStringList extraTables;
  std::unique_ptr<db::Session> session, other;
};

}  // namespace oxa::test
