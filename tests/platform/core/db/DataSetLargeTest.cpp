// A million-row result opens with its first rows without the server producing the rest.
#include "DataSetTestSupport.h"
#include "widgets/DataSetModel.h"


using namespace oxa::db;
using namespace oxa::test;

namespace {

TEST(DataSetLargeTest, MillionRowsOpenWithTheFirstBufferOnly) {
  const QString table = uniqueName(QStringLiteral("t_ds_big"));
  const QString counter = table + QStringLiteral("_rows");
  // Every row the server hands out takes a number from the counter, so the counter tells how
  // many rows were produced.
  adminExec(QStringLiteral(
                "create unlogged table %1 as select g as id, md5(g::text) as txt from generate_series(1, 1000000) g;"
                "analyze %1; create sequence %2")
                .arg(table, counter));
  auto session = newSession();
  auto produced = [&] {
    return selectInt(*session,
                     QStringLiteral("select case when is_called then last_value else 0 end from %1").arg(counter));
  };

  DataSet ds(session.get());
  ds.setSql(QStringLiteral("select id, txt, nextval('%1') as n from %2").arg(counter, table));
  ds.open();
  EXPECT_EQ(ds.recordCount(), 25);
  EXPECT_FALSE(ds.allFetched());
  EXPECT_EQ(produced(), 25) << "opening read far more than the first rows";

  // The grid takes the next rows as it scrolls, a chunk at a time.
  oxa::widgets::DataSetModel model(&ds);
  EXPECT_EQ(model.rowCount(), 25);
  EXPECT_TRUE(model.canFetchMore(QModelIndex()));
  model.fetchMore(QModelIndex());
  EXPECT_EQ(model.rowCount(), 125);
  EXPECT_EQ(produced(), 125);
  EXPECT_EQ(model.data(model.index(124, 0)).toString(), ds.textAt(124, 0));

  // Moving to the end reads everything.
  ds.last();
  EXPECT_EQ(ds.recordCount(), 1000000);
  EXPECT_EQ(model.rowCount(), 1000000);
  EXPECT_FALSE(model.canFetchMore(QModelIndex()));
  EXPECT_EQ(produced(), 1000000);
  ds.close();
  session.reset();
  adminExec(QStringLiteral("drop table %1; drop sequence %2").arg(table, counter));
}

}  // namespace
