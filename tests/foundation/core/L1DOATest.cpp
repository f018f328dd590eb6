/*
 * Exercises the database helpers against a real table: lookups of row keys, reading of binary
 * columns, and posting or cancelling several data sets together. Each database test gets its own
 * table with three rows, made over an administrative connection, and a separate session for the
 * code under test. The rows differ in their binary column, which holds data, nothing or null.
 */
#include "DbTestSupport.h"
#include "L1DOA_Imp.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QIODevice>
#include <gtest/gtest.h>

using namespace oxa;
using oxa::db::DataSet;
using oxa::test::adminExec;
using oxa::test::uniqueName;

namespace {

// The match is exact: a lower-case u is not an update but falls into 3 with all the other unknown
// characters tried.
TEST(L1DOATest, ChangeKindFromChar) {
  const QList<std::pair<QChar, int>> cases = {{u'U', 0}, {u'I', 1}, {u'D', 2}, {u'u', 3}, {u'X', 3}, {u' ', 3}};
  for (const auto& [c, kind] : cases) EXPECT_EQ(ChangeKindFromChar(c), kind) << QString(c).toStdString();
}

class L1DOADbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_l1"));
    adminExec(QStringLiteral("create table %1 (id integer, kode varchar(20), pic bytea, primary key (id, kode)); "
                             "insert into %1 values (1, 'O''Brien', 'bilde'), (2, 'tom', ''), (3, 'null', null)")
                  .arg(table));
    session = oxa::test::newSession();
  }
  void TearDown() override {
    // The session goes first, because a transaction left open in it could hold a lock on the table
    // and keep the drop waiting.
    session.reset();
    adminExec(QStringLiteral("drop table if exists %1 cascade").arg(table));
  }
  QString table;
  std::unique_ptr<oxa::db::Session> session;
};

TEST_F(L1DOADbTest, RowIdsByKey) {
  EXPECT_EQ(GetRowID(session.get(), table, QStringLiteral("id"), 2), QStringLiteral("2"));
  // The two key values are joined by a comma in the result. The apostrophe in the name shows that
  // the value reaches the SQL as data and does not end a string literal.
  EXPECT_EQ(GetRowID2Str(session.get(), table, QStringLiteral("id"), 1, QStringLiteral("kode"),
                         QStringLiteral("O'Brien")),
            QStringLiteral("1,O'Brien"));
  try {
    GetRowID(session.get(), table, QStringLiteral("id"), 99);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Unable to get rowid for table: ") + table + u'.');
  }
  // A table name that is more than a plain name has to be refused, since a name cannot be bound
  // like a value.
  EXPECT_THROW(GetRowID(session.get(), table + QStringLiteral(" x; drop table y"), QStringLiteral("id"), 1), Exception);
}

TEST_F(L1DOADbTest, ReadLobOnlyWhenThereIsData) {
  oxa::db::Query q(session.get());
  q.setSql(QStringLiteral("select pic from %1 where id = :id").arg(table));
  q.declareVariable(QStringLiteral("id"), oxa::db::DataType::Integer);
  QByteArray got;
  int calls = 0;
  auto onData = [&](QIODevice& d) {
    ++calls;
    got = d.readAll();
  };
  // The column is found regardless of letter case. The callback runs only for row 1; empty, null
  // and missing rows all return false without calling it, which is why calls ends at 1.
  EXPECT_TRUE(ReadLobFromQuery(&q, QStringLiteral("id"), 1, QStringLiteral("PIC"), onData));
  EXPECT_EQ(got, QByteArray("bilde"));
  EXPECT_FALSE(ReadLobFromQuery(&q, QStringLiteral("id"), 2, QStringLiteral("pic"), onData)) << "empty";
  EXPECT_FALSE(ReadLobFromQuery(&q, QStringLiteral("id"), 3, QStringLiteral("pic"), onData)) << "null";
  EXPECT_FALSE(ReadLobFromQuery(&q, QStringLiteral("id"), 9, QStringLiteral("pic"), onData)) << "no row";
  EXPECT_EQ(calls, 1);
}

TEST_F(L1DOADbTest, GroupsOfDataSets) {
  EXPECT_FALSE(AnyPendingChanges({}));
  auto* master = new DataSet(session.get());
  auto* detail = new DataSet(session.get());
  // Locals are destroyed in reverse order, so the detail goes before the master it is linked to.
  std::unique_ptr<DataSet> m(master), d(detail);
  master->setSql(QStringLiteral("select id, kode from %1 where id < 3 order by id").arg(table));
  detail->setSql(QStringLiteral("select id, kode from %1 where id = :id").arg(table));
  detail->setMaster(master, {QStringLiteral("ID")}, {QStringLiteral("ID")});
  master->open();
  detail->open();
  QStringList cancelled;
  master->hooks().afterCancel = [&](DataSet&) { cancelled << QStringLiteral("master"); };
  detail->hooks().afterCancel = [&](DataSet&) { cancelled << QStringLiteral("detail"); };
  master->edit();
  detail->edit();
  EXPECT_TRUE(AnyPendingChanges({master, detail}));
  // False cancels instead of posting. The list is worked through backwards, so the detail is
  // cancelled before its master, and callers should list masters first.
  PostOrCancelDataSets(false, {master, detail});
  EXPECT_EQ(cancelled, (QStringList{QStringLiteral("detail"), QStringLiteral("master")}));
  EXPECT_FALSE(AnyPendingChanges({master, detail}));

  TOXADatabaseConnection connection(oxa::test::newSession().release(), true);
  auto qd = connection.CreateQueryDataset();
  qd->SetSQL(QStringLiteral("  \n select 1 as x \r\n "));
  // Line breaks and spaces around the statement are trimmed, so the text read back is not exactly
  // what was set.
  EXPECT_EQ(qd->GetSQL(), QStringLiteral("select 1 as x"));
  qd->Open();
  EXPECT_EQ(qd->GetDataset()->fieldByName(QStringLiteral("X")).value().toInt(), 1);
  try {
    qd->SetDataset(nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("TL1DOAQueryDataset.SetDataset is not meant to be called."));
  }
}

}  // namespace
