// Data sets opened together, and details following their master together: the reads share one
// round trip and one read-only transaction when they may, and otherwise each is read as it would
// be on its own: the same rows, the same errors, and no transaction left open.
#include "DataSetTestSupport.h"

#include "db/DbError.h"

namespace {

using namespace oxa::db;
using namespace oxa::test;

class DataSetOpenTogetherTest : public DataSetTableTest {
 protected:
  // Rows of the table from an id on, each with the start of the transaction that read it.
  std::unique_ptr<DataSet> fromId(int first, int readBuffer = 25) {
    auto ds = std::make_unique<DataSet>(session.get());
    ds->setSql(QStringLiteral("select id, name, transaction_timestamp()::text as began from %1 where id >= :first "
                              "and id < :first + 3 order by id")
                   .arg(table));
    ds->declareVariable(QStringLiteral("first"), DataType::Integer);
    ds->setVariable(QStringLiteral("first"), first);
    ds->setReadBuffer(readBuffer);
    return ds;
  }
  static QList<int> ids(DataSet& ds) {
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out << int(ds.fieldByName(QStringLiteral("id")).asInteger());
    return out;
  }
  static QString began(DataSet& ds) {
    ds.first();
    return ds.fieldByName(QStringLiteral("began")).asString();
  }
  // Each opened once on its own, as a viewer's first record opens them.
  static void openedBefore(std::initializer_list<DataSet*> sets) {
    for (DataSet* ds : sets) {
      ds->open();
      ds->close();
    }
  }
  // The session's own connection as the server sees it.
  QString serverState() {
    return adminValue(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(session->sessionId()));
  }
};

TEST_F(DataSetOpenTogetherTest, ReadsThatCameWholeBeforeShareOneTransactionAndLeaveNoneOpen) {
  auto a = fromId(1), b = fromId(10), c = fromId(20);
  openedBefore({a.get(), b.get(), c.get()});
  DataSet::openTogether({a.get(), b.get(), c.get()});
  EXPECT_EQ(ids(*a), (QList<int>{1, 2, 3}));
  EXPECT_EQ(ids(*b), (QList<int>{10, 11, 12}));
  EXPECT_EQ(ids(*c), (QList<int>{20, 21, 22}));
  EXPECT_EQ(began(*a), began(*b));
  EXPECT_EQ(began(*b), began(*c));
  EXPECT_FALSE(session->inTransaction());
  EXPECT_EQ(serverState(), QStringLiteral("idle"));
}

TEST_F(DataSetOpenTogetherTest, EachIsReadAsOnItsOwnWhereTheyCannotGoTogether) {
  const struct {
    const char* name;
    bool openedBefore;
    bool change;  // a change of the session pending
    bool grown;   // more rows now than the first fetch, fewer before
  } cases[] = {
      {"never read before", false, false, false},
      {"inside a transaction", true, true, false},
      {"more rows than the first fetch now", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = fromId(1, 3), b = fromId(10, 3);
    if (c.grown) adminExec(QStringLiteral("delete from %1 where id in (2, 3, 11, 12)").arg(table));
    if (c.openedBefore) openedBefore({a.get(), b.get()});
    if (c.grown)
      adminExec(QStringLiteral("insert into %1 (id, name) values (2, 'name 2'), (3, 'name 3'), (11, 'name 11'), "
                               "(12, 'name 12')")
                    .arg(table));
    if (c.change) exec(*session, QStringLiteral("update %1 set name = 'changed' where id = 11").arg(table));
    DataSet::openTogether({a.get(), b.get()});
    EXPECT_EQ(ids(*a), (QList<int>{1, 2, 3}));
    EXPECT_EQ(ids(*b), (QList<int>{10, 11, 12}));
    b->locate(QStringLiteral("id"), 11);
    EXPECT_EQ(b->fieldByName(QStringLiteral("name")).asString(),
              c.change ? QStringLiteral("changed") : QStringLiteral("name 11"));
    EXPECT_EQ(session->inTransaction(), c.change);
    session->rollback();
  }
}

TEST_F(DataSetOpenTogetherTest, AFailingReadIsReportedAndTheOnesBeforeItOpen) {
  auto a = fromId(1);
  auto failing = std::make_unique<DataSet>(session.get());
  failing->setSql(QStringLiteral("select id, 1 / (id - :at) as x from %1 where id between 1 and 3").arg(table));
  failing->declareVariable(QStringLiteral("at"), DataType::Integer);
  failing->setVariable(QStringLiteral("at"), 100);
  auto c = fromId(20);
  openedBefore({a.get(), failing.get(), c.get()});
  failing->setVariable(QStringLiteral("at"), 2);
  EXPECT_THROW(DataSet::openTogether({a.get(), failing.get(), c.get()}), DbError);
  EXPECT_TRUE(a->active());
  EXPECT_EQ(ids(*a), (QList<int>{1, 2, 3}));
  EXPECT_FALSE(failing->active());
  EXPECT_FALSE(c->active());
  EXPECT_FALSE(session->inTransaction());
  EXPECT_EQ(serverState(), QStringLiteral("idle"));
  // The session goes on.
  failing->setVariable(QStringLiteral("at"), 100);
  DataSet::openTogether({failing.get(), c.get()});
  EXPECT_TRUE(failing->active());
  EXPECT_EQ(ids(*c), (QList<int>{20, 21, 22}));
}

TEST_F(DataSetOpenTogetherTest, DetailsOpenAfterTheirMasterAndFollowItTogether) {
  auto master = tableDataSet();
  auto first = fromId(0), second = fromId(0);
  for (DataSet* detail : {first.get(), second.get()})
    detail->setMaster(master.get(), {QStringLiteral("id")}, {QStringLiteral("first")});
  // Opened with their master, they read its first row's values.
  DataSet::openTogether({first.get(), master.get(), second.get()});
  EXPECT_EQ(ids(*first), (QList<int>{1, 2, 3}));
  EXPECT_EQ(ids(*second), (QList<int>{1, 2, 3}));
  master->next();  // each detail read once on its own for id 2
  master->next();
  EXPECT_EQ(ids(*first), (QList<int>{3, 4, 5}));
  EXPECT_EQ(ids(*second), (QList<int>{3, 4, 5}));
  EXPECT_EQ(began(*first), began(*second));
  EXPECT_FALSE(session->inTransaction());
}

// A viewer reads its record again in place: each data set's new rows take the place of the old
// ones as one change, its details follow it once, and nothing is shown closed or empty between.
TEST_F(DataSetOpenTogetherTest, DataSetsReadAgainInPlaceShowTheirNewRowsAsOneChange) {
  auto master = fromId(1), other = fromId(10), detail = fromId(0), closed = fromId(30);
  detail->setMaster(master.get(), {QStringLiteral("id")}, {QStringLiteral("first")});
  DataSet::openTogether({master.get(), other.get(), detail.get()});
  ASSERT_EQ(ids(*detail), (QList<int>{1, 2, 3}));
  int resets = 0, closings = 0, emptyDetails = 0;
  for (DataSet* ds : {master.get(), other.get(), detail.get()}) {
    QObject::connect(ds, &DataSet::reset, [&] { ++resets; });
    QObject::connect(ds, &DataSet::stateChanged, [&](DataSetState state) {
      if (state == DataSetState::Inactive) ++closings;
    });
  }
  QObject::connect(detail.get(), &DataSet::reset, [&] { emptyDetails += detail->isEmpty() ? 1 : 0; });
  master->setVariable(QStringLiteral("first"), 4);
  other->setVariable(QStringLiteral("first"), 20);
  DataSet::reopenTogether({master.get(), other.get(), closed.get()});
  EXPECT_EQ(resets, 3) << "one change each";
  EXPECT_EQ(closings, 0);
  EXPECT_EQ(emptyDetails, 0);
  // The detail first: stepping through the master moves it.
  EXPECT_EQ(ids(*detail), (QList<int>{4, 5, 6})) << "the detail follows its master's new row";
  EXPECT_EQ(began(*master), began(*other)) << "read together";
  EXPECT_EQ(ids(*master), (QList<int>{4, 5, 6}));
  EXPECT_EQ(ids(*other), (QList<int>{20, 21, 22}));
  EXPECT_TRUE(closed->active()) << "one that was closed is opened";
  EXPECT_EQ(ids(*closed), (QList<int>{30, 31, 32}));
  // Read again for the same row, as a refresh is: the detail reads again too.
  master->first();
  const QString before = began(*detail);
  DataSet::reopenTogether({master.get()});
  EXPECT_EQ(ids(*detail), (QList<int>{4, 5, 6}));
  EXPECT_NE(began(*detail), before) << "the detail was not read again";
  EXPECT_FALSE(session->inTransaction());
  EXPECT_EQ(serverState(), QStringLiteral("idle"));
}

}  // namespace
