// The row duplicator on data sets of the test database: reading the current row or all rows,
// writing into empty and non-empty targets, and what happens when writing fails.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_RowDuplicator_Imp.h"
#include "db/DataSet.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

class RowDuplicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TL1WaitCursor::Instance()) InitL1basis();
    table = uniqueName(QStringLiteral("radkopi"));
    adminExec(QStringLiteral("create table %1 (id serial primary key, gruppe int not null, a text, b int, c text);"
                             "insert into %1 (gruppe, a, b, c) values (1, 'x', 5, null), (1, 'y', null, 'kilde'),"
                             "(1, 'z', 7, null), (2, 'behold', null, 'mål')")
                  .arg(table));
    session = newSession();
  }
  void TearDown() override {
    source.reset();
    target.reset();
    session.reset();
    adminExec(QStringLiteral("drop table if exists %1").arg(table));
  }
  std::unique_ptr<db::DataSet> open(int group) {
    auto ds = std::make_unique<db::DataSet>(session.get());
    ds->setSql(
        QStringLiteral("select id, gruppe, a, b, c from %1 where gruppe = %2 order by id").arg(table).arg(group));
    ds->open();
    return ds;
  }
  static QVariant valueOf(const db::Field& f) {
    if (f.isNull()) return {};
    return f.dataType() == db::DataType::Text ? QVariant(f.asString()) : QVariant(int(f.asInteger()));
  }
  QList<QVariantList> rowsOf(int group) {
    auto ds = open(group);
    QList<QVariantList> rows;
    for (ds->first(); !ds->eof(); ds->next())
      rows.append({valueOf(ds->fieldByName("A")), valueOf(ds->fieldByName("B")), valueOf(ds->fieldByName("C"))});
    return rows;
  }
  QString table;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::DataSet> source, target;
};

QString errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

TEST_F(RowDuplicatorTest, WithoutColumnsNothingIsStoredOrWritten) {
  source = open(1);
  target = open(2);
  auto duplicator = CreateRowDuplicator(true);
  duplicator->ReadAllRows(*source);
  EXPECT_EQ(duplicator->WriteTo(*target), 0);
  EXPECT_EQ(target->state(), db::DataSetState::Browse);
  EXPECT_EQ(rowsOf(2).size(), 1);
}

TEST_F(RowDuplicatorTest, OneRowEditsANonEmptyTargetFillingOnlyItsEmptyFields) {
  source = open(1);
  target = open(2);
  auto duplicator = CreateRowDuplicator(true);
  duplicator->AddColumns({QStringLiteral("a"), QStringLiteral("B")});
  // The list of names is the duplicator's own: a name added to it is copied too.
  duplicator->GetColumnNames() << QStringLiteral("c");
  duplicator->ReadCurrentRow(*source);  // x, 5, null
  EXPECT_EQ(duplicator->WriteTo(*target), 1);
  ASSERT_EQ(target->state(), db::DataSetState::Edit);
  EXPECT_EQ(target->recordCount(), 1);
  EXPECT_EQ(target->fieldByName("A").asString(), QStringLiteral("behold"));  // held a value
  EXPECT_EQ(target->fieldByName("B").asInteger(), 5);                        // was empty
  EXPECT_EQ(target->fieldByName("C").asString(), QStringLiteral("mål"));     // a stored null clears nothing
  // Posting is the caller's: the database still has the row as it was.
  EXPECT_EQ(rowsOf(2), (QList<QVariantList>{{QStringLiteral("behold"), QVariant(), QStringLiteral("mål")}}));
  target->post();
  EXPECT_EQ(rowsOf(2), (QList<QVariantList>{{QStringLiteral("behold"), 5, QStringLiteral("mål")}}));
}

TEST_F(RowDuplicatorTest, OneRowIntoAnEmptyTargetInsertsANewRecord) {
  source = open(1);
  target = open(3);
  source->next();  // y, null, kilde
  auto duplicator = CreateRowDuplicator(true);
  duplicator->AddColumns({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  duplicator->ReadCurrentRow(*source);
  EXPECT_EQ(duplicator->WriteTo(*target), 1);
  ASSERT_EQ(target->state(), db::DataSetState::Insert);
  target->fieldByName("GRUPPE").setValue(3);
  target->post();
  EXPECT_EQ(rowsOf(3), (QList<QVariantList>{{QStringLiteral("y"), QVariant(), QStringLiteral("kilde")}}));
}

TEST_F(RowDuplicatorTest, SeveralRowsAreInsertedAndPostedEachAndTheSourceStaysWhereItWas) {
  source = open(1);
  source->next();
  source->next();
  const int before = source->recNo();
  target = open(4);
  auto duplicator = CreateRowDuplicator(true);
  duplicator->AddColumns({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("GRUPPE")});
  duplicator->ReadAllRows(*source);
  EXPECT_EQ(source->recNo(), before);
  // The group of the target is filled by the target's own default before the copy, so the rows
  // land in group 4 and not in the source's group.
  target->hooks().onNewRecord = [](db::DataSet& ds) { ds.fieldByName("GRUPPE").setValue(4); };
  EXPECT_EQ(duplicator->WriteTo(*target), 3);
  EXPECT_EQ(target->state(), db::DataSetState::Browse);
  EXPECT_EQ(target->recordCount(), 3);
  auto rows = rowsOf(4);
  std::sort(rows.begin(), rows.end(),
            [](const QVariantList& l, const QVariantList& r) { return l[0].toString() < r[0].toString(); });
  EXPECT_EQ(rows, (QList<QVariantList>{{QStringLiteral("x"), QVariant(), QVariant()},
                                       {QStringLiteral("y"), QVariant(), QStringLiteral("kilde")},
                                       {QStringLiteral("z"), QVariant(), QVariant()}}));
  // Writing does not use up what was read: the same rows go into another target.
  auto other = open(5);
  other->hooks().onNewRecord = [](db::DataSet& ds) { ds.fieldByName("GRUPPE").setValue(5); };
  EXPECT_EQ(duplicator->WriteTo(*other), 3);
  EXPECT_EQ(rowsOf(5).size(), 3);
}

TEST_F(RowDuplicatorTest, AFailedWriteCancelsOnlyTheEditItStarted) {
  source = open(1);
  auto duplicator = CreateRowDuplicator(true);
  duplicator->AddColumns({QStringLiteral("A"), QStringLiteral("B")});
  duplicator->ReadCurrentRow(*source);
  // A target without the column B fails at the field lookup.
  auto narrow = std::make_unique<db::DataSet>(session.get());
  narrow->setSql(QStringLiteral("select id, gruppe, a from %1 where gruppe = 2").arg(table));
  narrow->open();
  EXPECT_FALSE(errorOf([&] { duplicator->WriteTo(*narrow); }).isEmpty());
  EXPECT_EQ(narrow->state(), db::DataSetState::Browse);
  EXPECT_EQ(narrow->fieldByName("A").asString(), QStringLiteral("behold"));

  // An edit the caller started stays open, with the caller's typing, after the same failure.
  narrow->edit();
  narrow->fieldByName("A").setValue(QStringLiteral("skrive"));
  EXPECT_FALSE(errorOf([&] { duplicator->WriteTo(*narrow); }).isEmpty());
  EXPECT_EQ(narrow->state(), db::DataSetState::Edit);
  EXPECT_EQ(narrow->fieldByName("A").asString(), QStringLiteral("skrive"));
  narrow->cancel();

  // Several rows whose first goes into a record the caller is inserting: when its post fails (the
  // group is left empty), the caller's record stays, with the caller's typing.
  TOxaRowDuplicator several(false);
  several.AddColumns({QStringLiteral("A")});
  several.ReadAllRows(*source);
  ASSERT_GT(several.RowCount(), 1);
  target = open(6);
  target->insert();
  target->fieldByName("C").setValue(QStringLiteral("innskrive"));
  EXPECT_FALSE(errorOf([&] { several.WriteRows(*target); }).isEmpty());
  EXPECT_EQ(target->state(), db::DataSetState::Insert);
  EXPECT_EQ(target->fieldByName("C").asString(), QStringLiteral("innskrive"));
  target->cancel();
  EXPECT_TRUE(rowsOf(6).isEmpty());

  // A closed target is refused before anything is written.
  narrow->close();
  EXPECT_TRUE(errorOf([&] {
                duplicator->WriteTo(*narrow);
              }).contains(QStringLiteral("Datasettets tilstand tillater ikke å skrive til raden")));
}

TEST_F(RowDuplicatorTest, AColumnTheSourceLacksFailsTheReadWithTheDataSetsError) {
  source = open(1);
  auto duplicator = CreateRowDuplicator(false);
  duplicator->AddColumns({QStringLiteral("A"), QStringLiteral("FINST_IKKJE")});
  EXPECT_TRUE(errorOf([&] { duplicator->ReadAllRows(*source); }).contains(QStringLiteral("FINST_IKKJE")));
  EXPECT_EQ(source->recNo(), 0);
}

}  // namespace
