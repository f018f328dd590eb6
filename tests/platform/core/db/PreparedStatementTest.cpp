// Statements the session sends again and again are prepared on the server once and then only
// executed. What the server holds as prepared can change under the session (a table's columns
// changed by another user, a DEALLOCATE of the user's own), and the statement still answers right,
// without an error and without taking a pending change with it.
#include "DataSetTestSupport.h"
#include "db/DbError.h"

using namespace oxa::db;
using namespace oxa::test;

namespace {

class PreparedStatementTest : public DataSetTableTest {
 protected:
  // The session's own statements prepared on the server that mention the text.
  qint64 preparedOnServer(const QString& text) {
    return selectInt(
        *session, QStringLiteral("select count(*) from pg_prepared_statements where statement like '%%1%'").arg(text));
  }
  // One row of the table by a bound key, as a search window's lookup reads it.
  QString nameOf(int id, int* columns = nullptr) {
    Query q(session.get());
    q.setSql(QStringLiteral("select * from %1 where id = :id").arg(table));
    q.declareVariable(QStringLiteral("id"), DataType::Integer);
    q.setVariable(QStringLiteral("id"), id);
    q.execute();
    if (columns) *columns = q.fieldCount();
    return q.eof() ? QString() : q.fieldAsString(QStringLiteral("name"));
  }
};

TEST_F(PreparedStatementTest, AStatementSentAgainIsPreparedOnceAndAnswersEachTime) {
  for (int id = 1; id <= 5; ++id) EXPECT_EQ(nameOf(id), QStringLiteral("name %1").arg(id));
  EXPECT_EQ(preparedOnServer(QStringLiteral("from %1 where id").arg(table)), 1);

  // A data set's edits: the row lock, the update and the read-back of each are the same statements.
  auto ds = tableDataSet();
  ds->open();
  for (int row = 1; row <= 4; ++row) {
    ds->setRecNo(row - 1);
    ds->edit();
    ds->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("edited %1").arg(row));
    ds->post();
    session->commit();
  }
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(nameInDatabase(row), QStringLiteral("edited %1").arg(row));
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("name 5"));
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from pg_prepared_statements where statement ilike "
                                               "'update %%%1%%'")
                                    .arg(table)),
            1);
}

TEST_F(PreparedStatementTest, AReadWithoutBindsIsPreparedAndOtherStatementsWithoutBindsAreNot) {
  const QString read = QStringLiteral("select name from %1 where id = 3").arg(table);
  const QString change = QStringLiteral("update %1 set note = 'n' where id = 4").arg(table);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(selectText(*session, read), QStringLiteral("name 3"));
    exec(*session, change);
    session->commit();
  }
  EXPECT_EQ(preparedOnServer(QStringLiteral("where id = 3")), 1);
  EXPECT_EQ(preparedOnServer(QStringLiteral("where id = 4")), 0);

  // its table changed by another user: it answers with the table as it is now
  adminExec(QStringLiteral("alter table %1 rename column name to title; alter table %1 add column name text "
                           "default 'new'")
                .arg(table));
  EXPECT_EQ(selectText(*session, read), QStringLiteral("new"));
  EXPECT_EQ(selectText(*session, read), QStringLiteral("new"));
}

TEST_F(PreparedStatementTest, WhatTheServerHoldsChangesUnderTheSession) {
  const QString elsewhere = makeTable(QStringLiteral("t_elsewhere"),
                                      QStringLiteral("create table %1 (id integer primary key, note text);"
                                                     "insert into %1 values (1, 'before')"));
  struct Case {
    const char* what;
    QString change;  // run by another user, or by the session itself when `own`
    bool own;
    int columnsAfter;
  };
  const Case cases[] = {
      {"a column added to the table", QStringLiteral("alter table %1 add column extra integer default 7"), false, 8},
      {"a column's type changed", QStringLiteral("alter table %1 alter column note type varchar(200)"), false, 7},
      {"the user's own DEALLOCATE ALL", QStringLiteral("DEALLOCATE ALL"), true, 7},
  };
  int id = 0;
  for (const bool pendingChange : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pendingChange ? ", with a change pending" : ", no change pending"));
      adminExec(QStringLiteral("alter table %1 drop column if exists extra; alter table %1 alter column note type text")
                    .arg(table));
      for (int i = 0; i < 3; ++i) {
        ++id;
        ASSERT_EQ(nameOf(id), QStringLiteral("name %1").arg(id));
      }
      ASSERT_GE(preparedOnServer(QStringLiteral("from %1 where id").arg(table)), 1);
      if (pendingChange)
        exec(*session, QStringLiteral("update %1 set note = 'pending %2' where id = 1").arg(elsewhere).arg(id));
      if (c.own) session->execute(c.change.toUtf8());
      else adminExec(QString(c.change).arg(table));

      int columns = 0;
      ++id;
      EXPECT_EQ(nameOf(id, &columns), QStringLiteral("name %1").arg(id));
      EXPECT_EQ(columns, c.columnsAfter);
      ++id;
      EXPECT_EQ(nameOf(id), QStringLiteral("name %1").arg(id)) << "and again, prepared anew";
      EXPECT_EQ(session->inTransaction(), pendingChange) << "the pending change stands";
      if (pendingChange) {
        session->commit();
        auto s = newSession();
        EXPECT_EQ(selectText(*s, QStringLiteral("select note from %1 where id = 1").arg(elsewhere)),
                  QStringLiteral("pending %1").arg(id - 2));
      }
    }
  }
}

TEST_F(PreparedStatementTest, TheServerKeepsABoundedNumberOfThem) {
  // Many different statements, each sent twice: the session lets the old ones go, and prepares
  // those that come after.
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n < 250; ++n) {
      Query q(session.get());
      q.setSql(QStringLiteral("select :v::integer + %1 as x").arg(n));
      q.declareVariable(QStringLiteral("v"), DataType::Integer);
      q.setVariable(QStringLiteral("v"), n);
      q.execute();
      ASSERT_EQ(q.fieldAsString(0), QString::number(2 * n));
    }
  const qint64 held = selectInt(*session, QStringLiteral("select count(*) from pg_prepared_statements"));
  EXPECT_GT(held, 0);
  EXPECT_LE(held, 200);
}

}  // namespace
