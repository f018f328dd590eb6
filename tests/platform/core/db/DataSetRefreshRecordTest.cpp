// Reading the current record again (refreshRecord): the statement narrowed to the record's key
// brings what another user saved, joined columns included, and only that record changes; a
// record the statement no longer finds once stays as it was; and a statement that may never write
// does not write when its record is read again either.
#include "DataSetTestSupport.h"

#include <QtTest/QSignalSpy>

using namespace oxa::db;
using namespace oxa::test;

namespace {

class DataSetRefreshRecordTest : public DataSetTableTest {
 protected:
  void SetUp() override {
    DataSetTableTest::SetUp();
    labels = makeTable(QStringLiteral("t_ds_label"), QStringLiteral("create table %1 (id integer, label text);"
                                                                    "insert into %1 values (2, 'etikett 2')"));
    log = makeTable(QStringLiteral("t_ds_log"), QStringLiteral("create table %1 (id integer)"));
    noted = log + QStringLiteral("_noted");
    // Writes only for a row whose name another user changed: the search it is part of reads.
    adminExec(QStringLiteral("create function %1(i integer, n text) returns integer language plpgsql as "
                             "$$ begin if n like 'endret%' then insert into %2 values (i); end if; return i; end $$")
                  .arg(noted, log));
  }
  void TearDown() override {
    DataSetTableTest::TearDown();
    adminExec(QStringLiteral("drop function if exists %1(integer, text)").arg(noted));
  }

  // The statement with the test's own names for %1 (the table), %2 (the labels) and %3 (the routine).
  QString named(QString sql) const {
    return sql.replace(QStringLiteral("%1"), table)
        .replace(QStringLiteral("%2"), labels)
        .replace(QStringLiteral("%3"), noted);
  }

  QString labels, log, noted;
};

TEST_F(DataSetRefreshRecordTest, TheCurrentRecordIsReadAgainByItsKey) {
  struct Case {
    const char* what;
    QString sql;  // %1 the table, %2 the labels, %3 the writing function
    bool statementReadOnly;
    QStringList otherUser;  // run and committed by another user before the record is read again
    QString nameAfter, labelAfter;
  };
  const QList<Case> cases = {
      {"another user's change of the row shows",
       QStringLiteral("select t.* from %1 t order by id"),
       false,
       {QStringLiteral("update %1 set name = 'endret av andre' where id = 2")},
       QStringLiteral("endret av andre"),
       {}},
      {"so it does for a statement that may never write",
       QStringLiteral("select t.*, l.label from %1 t left join %2 l on l.id = t.id order by t.id"),
       true,
       {QStringLiteral("update %1 set name = 'endret av andre' where id = 2"),
        QStringLiteral("update %2 set label = 'ny etikett'")},
       QStringLiteral("endret av andre"),
       QStringLiteral("ny etikett")},
      {"a row the statement no longer finds stays as it was",
       QStringLiteral("select t.*, l.label from %1 t left join %2 l on l.id = t.id order by t.id"),
       true,
       {QStringLiteral("delete from %1 where id = 2")},
       QStringLiteral("name 2"),
       QStringLiteral("etikett 2")},
      {"a row the statement finds twice stays as it was",
       QStringLiteral("select t.*, l.label from %1 t left join %2 l on l.id = t.id order by t.id"),
       true,
       {QStringLiteral("update %1 set name = 'endret av andre' where id = 2"),
        QStringLiteral("insert into %2 values (2, 'to')")},
       QStringLiteral("name 2"),
       QStringLiteral("etikett 2")},
      {"a read that would write through a routine fails and writes nothing",
       QStringLiteral("select t.*, l.label, %3(t.id, t.name) noted from %1 t left join %2 l on l.id = t.id "
                      "order by t.id"),
       true,
       {QStringLiteral("update %1 set name = 'endret av andre' where id = 2")},
       QStringLiteral("name 2"),
       QStringLiteral("etikett 2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    adminExec(QStringLiteral("update %1 set name = 'name 2' where id = 2; delete from %2; "
                             "insert into %2 values (2, 'etikett 2'); insert into %1 (id, name) select 2, 'name 2' "
                             "where not exists (select 1 from %1 where id = 2)")
                  .arg(table, labels));
    DataSet ds(session.get());
    ds.setSql(named(c.sql));
    ds.setStatementReadOnly(c.statementReadOnly);
    ds.open();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 2));
    const int record = ds.recNo();
    for (const QString& sql : c.otherUser) exec(*other, named(sql));
    other->commit();
    QSignalSpy changed(&ds, &DataSet::recordChanged);

    ds.refreshRecord();

    EXPECT_EQ(ds.recNo(), record);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), c.nameAfter);
    if (ds.findField(QStringLiteral("LABEL"))) {
      EXPECT_EQ(ds.fieldByName(QStringLiteral("LABEL")).asString(), c.labelAfter);
    }
    // Only the current record was told as changed, and only when it was.
    const bool readAgain = c.nameAfter != QStringLiteral("name 2");
    ASSERT_EQ(changed.count(), readAgain ? 1 : 0);
    if (readAgain) {
      EXPECT_EQ(changed.first().first().toInt(), record);
    }
    EXPECT_EQ(ds.textAt(record + 1, ds.fieldByName(QStringLiteral("NAME")).index()), QStringLiteral("name 3"));
    // Reading leaves nothing pending, and a routine's write was not done on the user's session.
    EXPECT_FALSE(session->transactionBlockOpen());
    EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(log)), 0);
  }
}

}  // namespace
