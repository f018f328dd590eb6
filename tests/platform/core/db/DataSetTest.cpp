// Opening, fetching, navigation, fields, the cursor across transactions, master-detail, lookups
// and opening on a worker thread.
#include "DataSetTestSupport.h"
#include "db/DbError.h"

#include <QtCore/QThread>

#include <optional>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Drives DataSet against a live PostgreSQL server, on a table of 50 rows that the fixture makes
// anew for each test. Expected values therefore come from the fixture's insert: id g has name
// 'name g', amount g * 1.5, born 2000-01-01 plus g days, and a flag that is true for even g.
// Records count from 0 and ids from 1, so record n of the whole table in key order holds id n + 1.
// Most data sets read through `session`; what must be committed or locked is checked through
// another session. Data sets are local to a test and so are gone before TearDown resets their
// session.
class DataSetOpenTest : public DataSetTableTest {};

TEST_F(DataSetOpenTest, FetchesOneReadBufferAtATimeAsItMoves) {
  auto ds = tableDataSet(10);
  ds->open();
  EXPECT_TRUE(ds->active());
  EXPECT_EQ(ds->recordCount(), 10);
  EXPECT_FALSE(ds->allFetched());
  EXPECT_EQ(ds->recNo(), 0);
  EXPECT_TRUE(ds->bof());
  EXPECT_FALSE(ds->eof());

  // Each pass counts the row before moving on, so a skipped or repeated row shows in `seen`. At
  // record 9 the bound in the loop is 10 rows and at record 10 it is 20, so a buffer read too
  // early fails at once.
  int seen = 0;
  QStringList names;
  while (!ds->eof()) {
    names << ds->fieldByName(QStringLiteral("name")).asString();
    ++seen;
    ds->next();
    // Never more than one buffer ahead of the current record.
    EXPECT_LE(ds->recordCount(), ((ds->recNo() / 10) + 1) * 10);
  }
  EXPECT_EQ(seen, 50);
  EXPECT_EQ(names.first(), QStringLiteral("name 1"));
  EXPECT_EQ(names.last(), QStringLiteral("name 50"));
  // 50 is a multiple of 10, so the last buffer is a full one and its size alone does not show that
  // the rows have ended.
  EXPECT_TRUE(ds->allFetched());
  EXPECT_EQ(ds->recNo(), 49);  // eof leaves the last record current
  ds->close();
  EXPECT_FALSE(ds->active());
  EXPECT_EQ(ds->recordCount(), 0);
}

// Fetching everything reads every row left, in order, at once: a rest of one row, one that ends
// exactly where the reading connection's first round trip does, one of several round trips of
// narrow rows (whose parts then grow) and of wide ones (whose parts then shrink), and one read in
// the transaction of a change pending in the session. Nothing is left open after it.
TEST_F(DataSetOpenTest, FetchingAllReadsEveryRowLeftInOrder) {
  struct Case {
    int rows;
    int width;
    bool changePending;
  };
  // 25 rows come with the opening, so the cases leave 1, 8000, 69976, 11976 and 4976 rows to
  // fetchAll().
  for (const Case c : {Case{26, 0, false}, Case{25 + 16 * 500, 0, false}, Case{70001, 0, false},
                       Case{12001, 2000, false}, Case{5001, 0, true}}) {
    SCOPED_TRACE(c.rows);
    // The update is left uncommitted and touches the fixture's table, which the select below does
    // not read. Only the last case makes it, because the pending transaction would otherwise carry
    // over into the cases after it.
    if (c.changePending)
      session->executeChange(QStringLiteral("update %1 set name = 'endra' where id = 1").arg(table).toUtf8(), {});
    DataSet ds(session.get());
    // The first arg() fills %1, the lowest number, with the row count and the second fills %2 with
    // the width, although %2 stands first in the text.
    ds.setSql(QStringLiteral("select g as id, 'rad ' || g as name, repeat('x', %2) as pad"
                             " from generate_series(1, %1) g order by g")
                  .arg(c.rows)
                  .arg(c.width));
    int inserted = 0;
    // Both ends of the range belong to it, hence the + 1. Connected before open(), yet rows - 25
    // is expected below: the rows read by the opening itself are not announced as inserted.
    QObject::connect(&ds, &DataSet::recordsInserted, [&](int first, int last) { inserted += last - first + 1; });
    ds.open();
    ASSERT_EQ(ds.recordCount(), 25);
    ASSERT_FALSE(ds.allFetched());
    ds.fetchAll();
    EXPECT_TRUE(ds.allFetched());
    EXPECT_FALSE(ds.incomplete());
    EXPECT_EQ(ds.recordCount(), c.rows);
    EXPECT_EQ(inserted, c.rows - 25);
    // The walk stops at the first id that is not the expected one, so a gap, a repeat or a swap
    // leaves `expected` short. With 26 rows it ends at 27 only if ids 1 to 26 came in turn.
    int expected = 1;
    for (; !ds.eof() && ds.fieldByName(QStringLiteral("id")).asInteger() == expected; ds.next()) ++expected;
    EXPECT_EQ(expected, c.rows + 1) << "the rows in order, each once";
    // At eof the last record stays current, so this reads the last row's name.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("name")).asString(), QStringLiteral("rad %1").arg(c.rows));
    ds.close();
    EXPECT_FALSE(session->resultsOpen());
    EXPECT_EQ(session->inTransaction(), c.changePending) << "the change stays pending, and only it";
  }
  // Read on the same session, which sees its own uncommitted update; TearDown rolls it back.
  EXPECT_EQ(selectText(*session, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("endra"));
}

// Views of a data set whose controls were disabled hear, once enabled, only what happened: a
// walk that only moved is one move, and keeps what a grid shows; rows fetched meanwhile are a
// reset.
TEST_F(DataSetOpenTest, EnablingControlsTellsOfAMoveAloneWhereOnlyTheRecordMoved) {
  auto ds = tableDataSet(10);
  ds->open();
  ds->setRecNo(3);
  int resets = 0;
  QList<int> moves;
  QObject::connect(ds.get(), &DataSet::reset, [&] { ++resets; });
  QObject::connect(ds.get(), &DataSet::currentChanged, [&](int record) { moves << record; });

  ds->disableControls();
  // Stops at record 9, the last one in the first buffer of 10. One step further would fetch rows,
  // and enabling the controls would then give a reset instead of a move.
  for (ds->first(); !ds->eof() && ds->recNo() < 9; ds->next()) {
  }
  // Back on the record where the walk began: one move to 3 is still announced, although the
  // position is the same as before disabling.
  ds->setRecNo(3);
  EXPECT_TRUE(moves.isEmpty()) << "nothing is heard while disabled";
  ds->enableControls();
  EXPECT_EQ(moves, QList<int>{3});
  EXPECT_EQ(resets, 0);

  moves.clear();
  // Disabling nests, so two calls need two enables before anything is heard.
  ds->disableControls();
  ds->disableControls();
  ds->setRecNo(5);
  ds->enableControls();
  EXPECT_TRUE(moves.isEmpty()) << "until the last enable";
  ds->enableControls();
  EXPECT_EQ(moves, QList<int>{5});

  moves.clear();
  ds->disableControls();
  ds->setRecNo(15);  // past the first read buffer: rows are fetched
  ds->enableControls();
  // A reset does not replace the move: both are heard, once each. `resets` is not cleared
  // afterwards and must still be 1 at the end.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(moves, QList<int>{15});

  moves.clear();
  ds->disableControls();
  ds->enableControls();
  EXPECT_TRUE(moves.isEmpty()) << "nothing happened, nothing is heard";
  EXPECT_EQ(resets, 1);
}

TEST_F(DataSetOpenTest, FieldsDescribeTheColumns) {
  auto ds = tableDataSet();
  ds->open();
  struct Case {
    const char* name;
    DataType type;
    int size;
  };
  // Names come in upper case although the table was created with lower case ones. Size is the
  // declared length for varchar(40), the precision for numeric(10,2), the byte width for integer,
  // date and boolean, and 0 for text and bytea, which declare no length.
  const Case cases[] = {
      {"ID", DataType::Integer, 4},   {"NAME", DataType::Text, 40},   {"AMOUNT", DataType::Float, 10},
      {"BORN", DataType::Date, 4},    {"FLAG", DataType::Boolean, 1}, {"NOTE", DataType::Text, 0},
      {"PICTURE", DataType::Blob, 0},
  };
  // Stops the test on a mismatch, as the loop below asks for a field at each of these positions.
  ASSERT_EQ(ds->fieldCount(), int(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    Field* f = ds->field(i);
    EXPECT_EQ(f->fieldName(), QString::fromLatin1(cases[i].name));
    EXPECT_EQ(f->dataType(), cases[i].type);
    EXPECT_EQ(f->size(), cases[i].size);
    EXPECT_EQ(f->displayLabel(), f->fieldName());
    EXPECT_EQ(ds->findField(QString::fromLatin1(cases[i].name).toLower()), f);  // case-insensitive
  }
  // For id 3 the insert gives amount 3 * 1.5 = 4.5, born 2000-01-01 + 3 days = 2000-01-04 and flag
  // false, as 3 is odd. The amount's text keeps the column's two decimals, and picture is null
  // because the insert leaves it out.
  ds->setRecNo(2);  // id 3
  EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 3);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("amount")).asFloat(), 4.5);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("amount")).asString(), QStringLiteral("4.50"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("born")).asDate(), QDateTime(QDate(2000, 1, 4), QTime(0, 0)));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("born")).asString(), QStringLiteral("2000-01-04"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("flag")).asString(), QStringLiteral("0"));
  EXPECT_TRUE(ds->fieldByName(QStringLiteral("picture")).isNull());
  EXPECT_THROW(ds->fieldByName(QStringLiteral("nosuch")), DbError);

  // Settings of the fields outlive a new opening of the same statement.
  ds->fieldByName(QStringLiteral("name")).setDisplayLabel(QStringLiteral("Navn"));
  ds->refresh();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("name")).displayLabel(), QStringLiteral("Navn"));
  // The refresh also comes back to the record it was on.
  EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(DataSetOpenTest, NavigatesByPositionBookmarkAndKey) {
  auto ds = tableDataSet(10);
  ds->open();
  auto id = [&] { return ds->fieldByName(QStringLiteral("id")).asInteger(); };

  // Reads all that is left, 40 rows here, and sets eof at once, without a further next(). Stepping
  // back with prior() clears it.
  ds->last();
  EXPECT_EQ(id(), 50);
  EXPECT_TRUE(ds->eof());
  EXPECT_EQ(ds->recordCount(), 50);
  ds->prior();
  EXPECT_EQ(id(), 49);
  EXPECT_FALSE(ds->eof());
  ds->first();
  EXPECT_TRUE(ds->bof());
  ds->prior();
  EXPECT_TRUE(ds->bof());
  EXPECT_EQ(id(), 1);

  EXPECT_EQ(ds->moveBy(5), 5);
  EXPECT_EQ(id(), 6);
  // moveBy() answers how far it really moved: from record 5 only 5 steps back are possible, so -10
  // gives -5 and sets bof.
  EXPECT_EQ(ds->moveBy(-10), -5);
  EXPECT_TRUE(ds->bof());
  ds->setRecNo(19);
  EXPECT_EQ(id(), 20);

  const QByteArray mark = ds->bookmark();
  ds->first();
  EXPECT_TRUE(ds->bookmarkValid(mark));
  ds->gotoBookmark(mark);
  EXPECT_EQ(id(), 20);

  // `id` is the row expected to be current after the attempt, found or not.
  struct Case {
    QString fields;
    QVariantList values;
    DataSet::LocateOptions options;
    bool found;
    int id;
  };
  // The order matters, since a failed search must leave the row of the case before it: 'NAME 8'
  // misses on case and stays at 7, and 'x', which is no integer, is a plain miss that stays at 4.
  // Blanks around field names and empty parts between semicolons are dropped, so the values pair
  // with the real names only. The partial 'name 4' is sought from id 5 and finds 4 rather than 40,
  // so the search starts at the first row, not at the current one.
  const Case cases[] = {
      {QStringLiteral("ID"), {33}, {}, true, 33},
      {QStringLiteral("id"), {QStringLiteral("34")}, {}, true, 34},
      {QStringLiteral("NAME"), {QStringLiteral("NAME 7")}, DataSet::CaseInsensitive, true, 7},
      {QStringLiteral("NAME"), {QStringLiteral("NAME 8")}, {}, false, 7},
      {QStringLiteral("name;amount"), {QStringLiteral("name 8"), 12.0}, {}, true, 8},
      {QStringLiteral(" name , amount ;"), {QStringLiteral("name 6"), 9.0}, {}, true, 6},
      {QStringLiteral("name;;amount"), {QStringLiteral("name 5"), 7.5}, {}, true, 5},
      {QStringLiteral("name"), {QStringLiteral("name 4")}, DataSet::PartialKey, true, 4},
      {QStringLiteral("id"), {QStringLiteral("x")}, {}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.toStdString());
    EXPECT_EQ(ds->locate(c.fields, c.values, c.options), c.found);
    EXPECT_EQ(id(), c.id);
  }
  // A lookup answers without moving.
  EXPECT_EQ(ds->lookup(QStringLiteral("ID"), {45}, QStringLiteral("NAME")).toString(), QStringLiteral("name 45"));
  EXPECT_EQ(id(), 4);
}

TEST_F(DataSetOpenTest, NamedBindsAndRowIdColumn) {
  DataSet ds(session.get());
  ds.setSql(
      QStringLiteral("select id::text as rowid, id, name from %1 where id between :lo and :hi order by id").arg(table));
  // A variable may be named with or without its colon, and in either case.
  ds.setVariable(QStringLiteral(":lo"), 5);
  ds.setVariable(QStringLiteral("HI"), 7);
  ds.open();
  EXPECT_EQ(ds.recordCount(), 3);
  // A column called rowid is kept out of the fields; its value for the current row is answered by
  // rowId().
  EXPECT_EQ(ds.fieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
  EXPECT_EQ(ds.rowId(), QStringLiteral("5"));

  // A statement that locks its rows comes whole, and its rows stay locked.
  DataSet locking(session.get());
  locking.setSql(QStringLiteral("select * from %1 where id <= 3 for update").arg(table));
  locking.open();
  EXPECT_EQ(locking.recordCount(), 3);
  EXPECT_TRUE(locking.allFetched());
  // Row 2 is not the current one, so the lock must cover more than the record stood on. With
  // nowait the other session fails at once instead of waiting for the lock.
  EXPECT_THROW(exec(*other, QStringLiteral("select * from %1 where id = 2 for update nowait").arg(table)), DbError);

  DataSet missing(session.get());
  missing.setSql(QStringLiteral("select * from %1 where id = :nobody").arg(table));
  // A bind that was given no value makes the opening fail, and the data set stays closed.
  EXPECT_THROW(missing.open(), DbError);
  EXPECT_FALSE(missing.active());
}

// The cursor outlives the end of the transaction it was declared in, either way it ends.
TEST_F(DataSetOpenTest, CursorSurvivesTheEndOfItsTransaction) {
  struct Case {
    const char* name;
    std::function<void(Session&)> end;
  };
  const Case cases[] = {
      {"commit", [](Session& s) { s.commit(); }},
      {"rollback", [](Session& s) { s.rollback(); }},
      {"rollback to a savepoint taken before opening",
       [](Session& s) { s.rollbackToSavepoint(QStringLiteral("before")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the data set opens, so that rolling back to it undoes whatever the opening did
    // in the transaction. It is set in all three cases, which keeps their start the same.
    session->savepoint(QStringLiteral("before"));
    auto ds = tableDataSet(10);
    ds->open();
    ASSERT_TRUE(session->transactionBlockOpen());
    c.end(*session);
    // Ten rows are in memory and record 24 needs 25, so 15 more must come through the cursor after
    // the transaction has ended. Exactly 25 are expected, not the 30 of whole buffers.
    ds->setRecNo(24);  // fetches what is missing up to there
    EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 25);
    EXPECT_EQ(ds->recordCount(), 25);
    ds->last();
    EXPECT_EQ(ds->recordCount(), 50);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("id")).asInteger(), 50);
    // Rolling back to a savepoint leaves the block open; this ends it, so that each case leaves
    // the session without one.
    session->commit();
  }
}

TEST_F(DataSetOpenTest, CommitsOfPostsBetweenFetchesKeepTheCursor) {
  auto ds = tableDataSet(10);
  ds->open();
  ds->setRecNo(5);
  ds->edit();
  ds->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("posted"));
  ds->post();  // commits
  EXPECT_FALSE(session->transactionBlockOpen());
  // Read on a session of its own, which sees only what is committed.
  EXPECT_EQ(nameInDatabase(6), QStringLiteral("posted"));
  int rows = 0;
  // Only the first 10 rows were read before the commit; the other 40 are fetched after it, so a
  // total of 50 shows that the cursor neither lost its place nor started over.
  for (ds->first(); !ds->eof(); ds->next()) ++rows;
  EXPECT_EQ(rows, 50);
}

TEST_F(DataSetOpenTest, DetailFollowsItsMaster) {
  // Master m gets m rows, for m from 1 to 3: 'm1.1', then 'm2.1' and 'm2.2', and so on. Master 4
  // is read below as the one without details.
  const QString detail =
      makeTable(QStringLiteral("t_ds_detail"),
                QStringLiteral("create table %1 (id serial primary key, master_id integer not null, text varchar(20));"
                               "insert into %1 (master_id, text) select m, 'm' || m || '.' || d"
                               " from generate_series(1, 3) m, generate_series(1, m) d"));
  auto master = tableDataSet();
  master->setSql(QStringLiteral("select * from %1 where id <= 4 order by id").arg(table));
  DataSet details(session.get());
  details.setSql(QStringLiteral("select * from %1 where master_id = :master_id order by id").arg(detail));
  // Pairs the master's ID with the detail's MASTER_ID. The pair serves twice: it gives the bind
  // :master_id its value, and it fills the column in new detail records.
  details.setMaster(master.get(), {QStringLiteral("ID")}, {QStringLiteral("MASTER_ID")});
  EXPECT_EQ(master->details(), QList<DataSet*>{&details});
  EXPECT_EQ(details.master(), master.get());

  master->open();
  details.open();
  // Goes by record number and leaves the detail's current record alone. It covers the rows fetched
  // so far, which is all of them for at most three per master.
  auto texts = [&] {
    QStringList out;
    for (int r = 0; r < details.recordCount(); ++r)
      out << details.textAt(r, details.fieldByName(QStringLiteral("text")).index());
    return out;
  };
  EXPECT_EQ(texts(), QStringList{QStringLiteral("m1.1")});
  master->next();
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("m2.1"), QStringLiteral("m2.2")}));
  master->last();
  EXPECT_EQ(texts(), QStringList());  // master 4 has none

  // While controls are disabled the detail stays; enabling brings it up to date.
  master->disableControls();
  master->setRecNo(2);
  // Still the empty list of master 4, although the master now stands on id 3.
  EXPECT_EQ(texts(), QStringList());
  master->enableControls();
  EXPECT_EQ(texts().size(), 3);

  // A new detail record takes the master's value; moving the master posts it first.
  details.append();
  EXPECT_EQ(details.fieldByName(QStringLiteral("master_id")).asInteger(), 3);
  details.fieldByName(QStringLiteral("text")).setAsString(QStringLiteral("new"));
  master->first();
  EXPECT_EQ(details.state(), DataSetState::Browse);
  // Counted through the other session, so the post made by moving the master is also committed.
  EXPECT_EQ(selectInt(*other,
                      QStringLiteral("select count(*) from %1 where master_id = 3 and text = 'new'").arg(detail)),
            1);

  // A closed master leaves its details empty, and they learn it without a read; opened again, it
  // takes them to its first row.
  const quint64 reads = details.readCount();
  master->close();
  EXPECT_TRUE(details.active());
  EXPECT_EQ(details.recordCount(), 0);
  EXPECT_EQ(details.readCount(), reads);
  master->open();
  // One read exactly: opening the master must not make the details read both for the opening and
  // for the move to its first row.
  EXPECT_EQ(details.readCount(), reads + 1);
  EXPECT_EQ(texts(), QStringList{QStringLiteral("m1.1")});
  // So does a master without rows.
  master->close();
  master->setSql(QStringLiteral("select * from %1 where id < 0").arg(table));
  master->open();
  EXPECT_EQ(details.recordCount(), 0);
  EXPECT_EQ(details.readCount(), reads + 1);
  EXPECT_EQ(details.state(), DataSetState::Browse);

  // Details are listed below their masters, each once.
  DataSet grandChild(session.get());
  // Neither opened nor given a statement: the link alone puts it in the list, and DETAIL_ID need
  // not exist.
  grandChild.setMaster(&details, {QStringLiteral("ID")}, {QStringLiteral("DETAIL_ID")});
  EXPECT_EQ(master->allDetails(), (QList<DataSet*>{&details, &grandChild}));
  grandChild.setMaster(nullptr, {}, {});
  details.setMaster(nullptr, {}, {});
  EXPECT_TRUE(master->details().isEmpty());
}

TEST_F(DataSetOpenTest, LookupAndCalculatedFields) {
  const QString kinds = makeTable(QStringLiteral("t_ds_kind"),
                                  QStringLiteral("create table %1 (kind boolean primary key, label varchar(10));"
                                                 "insert into %1 values (true, 'even'), (false, 'odd')"));
  DataSet lookup(session.get());
  lookup.setSql(QStringLiteral("select * from %1").arg(kinds));
  lookup.open();
  auto ds = tableDataSet();
  // Takes this row's FLAG, finds the row with that KIND in `lookup` and shows its LABEL.
  Field* kind = ds->addLookupField(QStringLiteral("KIND_LABEL"), QStringLiteral("FLAG"), &lookup,
                                   QStringLiteral("KIND"), QStringLiteral("LABEL"));
  // The formula is given a record number that need not be the current record, so it reads with
  // valueAt(r, ...) and not through the field's own value.
  Field* twice = ds->addCalculatedField(QStringLiteral("TWICE"), DataType::Integer, [](const DataSet& d, int r) {
    return QVariant(d.valueAt(r, d.fieldByName(QStringLiteral("ID")).index()).toLongLong() * 2);
  });
  Field* scratch = ds->addCalculatedField(QStringLiteral("SCRATCH"), DataType::Text);
  ds->open();
  // Seven columns of the table and the three fields added before opening.
  EXPECT_EQ(ds->fieldCount(), 10);
  EXPECT_EQ(kind->kind(), FieldKind::Lookup);
  ds->setRecNo(3);  // id 4
  EXPECT_EQ(kind->asString(), QStringLiteral("even"));
  EXPECT_EQ(twice->asInteger(), 8);
  EXPECT_TRUE(twice->readOnly());

  // Setting a lookup field sets its key; a calculated field without a formula keeps a value.
  ds->edit();
  // Works the lookup backwards: 'odd' is the label of kind false, so FLAG becomes false and reads
  // as "0".
  kind->setValue(QStringLiteral("odd"));
  scratch->setValue(QStringLiteral("kept"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("FLAG")).asString(), QStringLiteral("0"));
  // No row has this label, so there is no key to set. FLAG keeps the value from 'odd', which the
  // post below writes.
  EXPECT_THROW(kind->setValue(QStringLiteral("prime")), DbError);
  ds->post();
  EXPECT_EQ(kind->asString(), QStringLiteral("odd"));
  EXPECT_EQ(scratch->asString(), QStringLiteral("kept"));
  EXPECT_EQ(selectText(*other, QStringLiteral("select flag from %1 where id = 4").arg(table)), QStringLiteral("0"));
}

TEST_F(DataSetOpenTest, OpensOnAWorkerThreadOnePerSession) {
  // Named, so that its reading connection can be found.
  const QString app = uniqueName(QStringLiteral("slow"));
  session->setModuleName(app);
  auto slow = tableDataSet();
  // Only the row with id 1 sleeps, and it is needed first, so the opening hangs long enough for
  // all the checks made meanwhile.
  slow->setSql(
      QStringLiteral("select id, pg_sleep(case when id = 1 then 30 else 0 end) from %1 order by id").arg(table));
  std::optional<BackgroundOpenResult> outcome;
  bool busyInsideCallback = false;
  slow->openInBackground([&](DataSet& d, const BackgroundOpenResult& r) {
    outcome = r;
    // Noted here since it can only be seen from inside: the session still counts as busy while the
    // callback runs, and is free once the wait for the outcome is over.
    busyInsideCallback = DataSet::isSessionBusy(d.session());
  });
  EXPECT_TRUE(slow->isOpeningInBackground());
  EXPECT_TRUE(DataSet::isSessionBusy(session.get()));
  EXPECT_FALSE(DataSet::isSessionBusy(other.get()));

  // A second open on the same session is refused; one on another session runs.
  auto second = tableDataSet();
  // The refusal comes as an exception from the call itself, not through the callback, which is why
  // that one is empty.
  try {
    second->openInBackground([](DataSet&, const BackgroundOpenResult&) {});
    ADD_FAILURE() << "second open accepted";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Kan ikkje starte søk før det forrige er avslutta eller avbrutt"));
  }
  DataSet parallel(other.get());
  parallel.setSql(QStringLiteral("select * from %1").arg(table));
  bool parallelDone = false;
  // Set only on success, so a failed opening shows up as the wait below running out.
  parallel.openInBackground([&](DataSet&, const BackgroundOpenResult& r) { parallelDone = !r.failed; });
  EXPECT_TRUE(waitUntil([&] { return parallelDone; }));
  // One read buffer of the default 25, not the whole table.
  EXPECT_EQ(parallel.recordCount(), 25);

  // Stopping it from this thread: cancelled, which half a minute's sleep that ended would not be.
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("application_name = '%1'").arg(app)));
  // Sent only once the server shows the statement sleeping, so that there is something running to
  // cancel.
  session->breakExecution();
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(outcome->failed);
  EXPECT_TRUE(outcome->databaseError);
  EXPECT_EQ(outcome->code, ErrorCode::Cancelled);
  EXPECT_TRUE(busyInsideCallback);
  EXPECT_FALSE(DataSet::isSessionBusy(session.get()));
  EXPECT_FALSE(slow->active());

  // Afterwards the session serves the next open.
  slow->setSql(QStringLiteral("select * from %1 order by id").arg(table));
  // Cleared first, or the wait below would be satisfied by the cancelled opening's outcome.
  outcome.reset();
  slow->openInBackground([&](DataSet&, const BackgroundOpenResult& r) { outcome = r; });
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  EXPECT_FALSE(outcome->failed);
  EXPECT_EQ(slow->recordCount(), 25);
  EXPECT_EQ(slow->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("name 1"));
}

}  // namespace
