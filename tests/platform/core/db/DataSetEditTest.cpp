// Editing through data sets: post and cancel, inserts with a sequence key, deletes, failed posts,
// other users' locks and changes, views, cached updates, client-only rows and hooks.
#include "DataSetTestSupport.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Runs a DataSet against a real table of 50 rows, named "name 1" to "name 50", and checks each
// step from two sides: what the data set shows (state, position, field values) and what the
// database holds. The data set works in the session `session`, while `other` and nameInDatabase()
// look from outside it, so a change seen there has been committed. Record numbers count from 0 and
// the ids from 1, so setRecNo(1) stands on id 2. A post commits by itself unless cached updates or
// setCommitOnPost(false) hold it back.
class DataSetEditTest : public DataSetTableTest {
 protected:
  // The language of the access texts is set by a free function and outlives the data set, so a
  // test that changes it would change the messages in later tests. Resetting it here also covers a
  // test that an ASSERT ends early.
  void TearDown() override {
    setAccessTextLanguage(TextLanguage::English);
    DataSetTableTest::TearDown();
  }
  Field& name(DataSet& ds) { return ds.fieldByName(QStringLiteral("NAME")); }
};

// Follows one record through a post, a cancel and a post of an emptied field. edit() alone does
// not count as a modification; the first value set does, and oldValue() keeps what was there
// before the edit until it is posted.
TEST_F(DataSetEditTest, EditPostsAndCancelRestores) {
  auto ds = tableDataSet();
  ds->open();
  ds->setRecNo(1);  // id 2
  ds->edit();
  EXPECT_EQ(ds->state(), DataSetState::Edit);
  EXPECT_FALSE(ds->modified());
  name(*ds).setAsString(QStringLiteral("changed"));
  ds->fieldByName(QStringLiteral("AMOUNT")).setValue(QStringLiteral("0.1"));
  EXPECT_TRUE(ds->modified());
  EXPECT_EQ(name(*ds).oldValue().toString(), QStringLiteral("name 2"));
  ds->post();
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  EXPECT_FALSE(ds->modified());
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("changed"));
  EXPECT_EQ(nameInDatabase(2), QStringLiteral("changed"));  // committed on post
  // Typed as 0.1 and read as 0.10: the server gives the amount back with the two decimals of its
  // column.
  EXPECT_EQ(selectText(*other, QStringLiteral("select amount from %1 where id = 2").arg(table)),
            QStringLiteral("0.10"));

  // A second edit starts from the posted values, so the cancel goes back to "changed" and not to
  // the "name 2" that was first read.
  ds->edit();
  name(*ds).setAsString(QStringLiteral("never saved"));
  ds->cancel();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("changed"));
  EXPECT_EQ(nameInDatabase(2), QStringLiteral("changed"));

  // An empty string is stored as NULL; a value that is no value of the type is refused.
  ds->edit();
  ds->fieldByName(QStringLiteral("AMOUNT")).setAsString(QString());
  EXPECT_TRUE(ds->fieldByName(QStringLiteral("AMOUNT")).isNull());
  // A refused value raises when it is set, not at the post. The field keeps the NULL it had, and
  // the edit stays open, so the post below still goes through.
  EXPECT_THROW(ds->fieldByName(QStringLiteral("AMOUNT")).setAsString(QStringLiteral("abc")), DbError);
  EXPECT_THROW(ds->fieldByName(QStringLiteral("BORN")).setAsString(QStringLiteral("32.13.2020")), DbError);
  ds->post();
  // The coalesce turns a NULL into the word "null", so that the check tells a stored NULL from an
  // empty answer.
  EXPECT_EQ(selectText(*other, QStringLiteral("select coalesce(amount::text, 'null') from %1 where id = 2").arg(table)),
            QStringLiteral("null"));
}

// The key is drawn from the sequence as soon as the record is appended, so it can be read before
// the post; the test sequence gives 1000 first. The post then reads the row back, which brings in
// the values the server filled in.
TEST_F(DataSetEditTest, InsertTakesTheSequenceKeyAndReadsTheRowBack) {
  auto ds = tableDataSet();
  ds->setSequenceField(QStringLiteral("ID"), sequence);
  ds->open();
  ds->setRecNo(3);
  ds->append();
  EXPECT_EQ(ds->state(), DataSetState::Insert);
  // The data set stood on record 3, but append() puts the new record last. The count includes the
  // unposted record, so its number is one less than the count.
  EXPECT_EQ(ds->recNo(), ds->recordCount() - 1);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 1000);
  EXPECT_FALSE(ds->modified());  // defaults alone
  name(*ds).setAsString(QStringLiteral("inserted"));
  ds->fieldByName(QStringLiteral("BORN")).setValue(QDate(2024, 5, 17));
  ds->post();
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  EXPECT_EQ(nameInDatabase(1000), QStringLiteral("inserted"));
  // The server's default came back with the row.
  EXPECT_EQ(ds->fieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("from server"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("BORN")).asString(), QStringLiteral("2024-05-17"));

  // The posted row can be edited again by its key.
  ds->edit();
  name(*ds).setAsString(QStringLiteral("inserted and changed"));
  ds->post();
  EXPECT_EQ(nameInDatabase(1000), QStringLiteral("inserted and changed"));

  // insert() puts the new record before the current one; an untouched new record is dropped
  // when the data set moves on.
  const int count = ds->recordCount();
  // insert() at record 2 gives the new record that number and moves the old record 2 to number 3.
  // The count goes up by one until next() leaves the record and drops it.
  ds->setRecNo(2);
  ds->insert();
  EXPECT_EQ(ds->recNo(), 2);
  EXPECT_EQ(ds->recordCount(), count + 1);
  ds->next();
  EXPECT_EQ(ds->recordCount(), count);
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  // The 50 rows at the start and the one posted under 1000; the dropped record wrote nothing.
  EXPECT_EQ(rowsInDatabase(), 51);
}

// After a delete the data set stands on the record that took the deleted one's place, or on the
// one before it when the last record was deleted.
TEST_F(DataSetEditTest, DeleteRemovesTheRow) {
  auto ds = tableDataSet();
  ds->open();
  ds->setRecNo(9);  // id 10
  ds->deleteRecord();
  // Deleting id 10 at record 9 moves id 11 up to that number.
  EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 11);
  EXPECT_EQ(nameInDatabase(10), QString());
  EXPECT_EQ(rowsInDatabase(), 49);
  ds->last();
  ds->deleteRecord();
  // Id 50 was last and nothing follows it, so the data set falls back to id 49. That last() has
  // brought in all the rows: 50 less the two deleted are the 48 counted next.
  EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 49);
  EXPECT_EQ(ds->recordCount(), 48);
}

// Three posts fail in three ways: a value the server finds too long, a required field the data set
// finds empty, and a key that is taken. After each the record is still in its Edit or Insert state
// with its values, so it can be put right and posted again without starting over.
TEST_F(DataSetEditTest, FailedPostKeepsWhatWasTyped) {
  auto ds = tableDataSet();
  ds->open();
  ds->edit();
  name(*ds).setAsString(QString(60, u'x'));  // longer than the column
  EXPECT_THROW(ds->post(), DbError);
  EXPECT_EQ(ds->state(), DataSetState::Edit);
  EXPECT_EQ(name(*ds).asString(), QString(60, u'x'));
  name(*ds).setAsString(QStringLiteral("fits"));
  ds->post();
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("fits"));

  // A required field is checked before anything is sent.
  ds->append();
  // The record gets a key but no name, so that NAME is the one thing the required check can object
  // to.
  ds->fieldByName(QStringLiteral("ID")).setValue(5000);
  name(*ds).setRequired(true);
  try {
    ds->post();
    ADD_FAILURE() << "post without a required value";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("NAME")));
  }
  EXPECT_EQ(ds->state(), DataSetState::Insert);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 5000);
  // A duplicate key fails in the server, and the new record stays as typed.
  ds->fieldByName(QStringLiteral("ID")).setValue(3);
  // With a name filled in, the required check passes and the post gets as far as the server, which
  // refuses key 3.
  name(*ds).setAsString(QStringLiteral("duplicate"));
  try {
    ds->post();
    ADD_FAILURE() << "duplicate key posted";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), ErrorCode::UniqueViolation);
  }
  EXPECT_EQ(ds->state(), DataSetState::Insert);
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("duplicate"));
  ds->cancel();
  // Still 50: neither of the failed inserts left a row, and the cancel dropped the record from the
  // data set alone.
  EXPECT_EQ(rowsInDatabase(), 50);
}

// What the server refuses in a record's values is told in the program's words, the field named
// where the refusal tells which, with the server's message after them; the code stays, and the
// record keeps what was typed.
TEST_F(DataSetEditTest, ARefusedValueIsToldInTheProgramsWords) {
  struct Case {
    const char* name;
    int id;          // the record's key after the edit
    QVariant typed;  // into NAME
    QString words;   // the message's first line
    int code;
  };
  // Each case breaks one rule on row 1. 41 characters are one more than NAME holds; an empty
  // QVariant is sent as NULL; and changing the key to 2 meets the row that has it, while "name 1"
  // is the name the row had already. The too-long case expects code 0, so there the sqlState() is
  // what tells the kind of error.
  const Case cases[] = {
      {"too long", 1, QString(41, u'x'),
       QStringLiteral("Verdien i feltet NAME er for lang: feltet har plass til 40 tegn."), 0},
      {"missing", 1, QVariant(), QStringLiteral("Feltet NAME må ha en verdi."), ErrorCode::NotNullViolation},
      {"duplicate", 2, QStringLiteral("name 1"),
       QStringLiteral("Verdien «2» i feltet ID finnes allerede i en annen post."), ErrorCode::UniqueViolation},
  };
  auto ds = tableDataSet();
  ds->open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from row 1 as the database has it; the cancel at the end of the loop has
    // thrown away what the case before typed.
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("ID")).setValue(c.id);
    name(*ds).setValue(c.typed);
    try {
      ds->post();
      ADD_FAILURE() << "the server took it";
    } catch (const DbError& e) {
      const QStringList lines = e.message().split(u'\n');
      EXPECT_EQ(lines.value(0), c.words);
      // More than two lines means that at least two follow the program's own sentence.
      EXPECT_GT(lines.size(), 2) << "the server's message follows";
      EXPECT_EQ(e.code(), c.code);
      EXPECT_FALSE(e.sqlState().isEmpty());
    }
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(name(*ds).asString(), c.typed.toString()) << "what was typed stays";
    ds->cancel();
  }
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
  EXPECT_EQ(rowsInDatabase(), 50);
}

// Another user's lock, change or deletion is reported in the system's language, and the edit does
// not start.
TEST_F(DataSetEditTest, AnotherUsersLockChangeOrDeletionStopsTheEdit) {
  // One way another user can be ahead of the edit, with the message expected in one language.
  // `expected` points to a member of AccessTexts, so the same case can pick its text out of
  // whichever language's set is asked for.
  struct Case {
    const char* name;
    TextLanguage language;
    QString otherUser;  // run on the other session before the edit
    // False for the locks: a commit would release the row, and the edit would then start. A change
    // or a deletion has to be committed to be found as such.
    bool commitOther;
    QString AccessTexts::*expected;
    QString literal;
  };
  const Case cases[] = {
      {"locked", TextLanguage::English, QStringLiteral("select * from %1 where id = 7 for update"), false,
       &AccessTexts::recordLocked, QStringLiteral("Record is locked by another user")},
      {"locked, Nynorsk", TextLanguage::Nynorsk, QStringLiteral("select * from %1 where id = 7 for update"), false,
       &AccessTexts::recordLocked, QStringLiteral("Posten er låst av ein annan brukar")},
      {"changed", TextLanguage::English, QStringLiteral("update %1 set name = 'other user' where id = 7"), true,
       &AccessTexts::recordChanged, QStringLiteral("Record has been changed by another user")},
      {"changed, Bokmål", TextLanguage::Bokmal, QStringLiteral("update %1 set name = 'other user' where id = 7"), true,
       &AccessTexts::recordChanged, QStringLiteral("Posten er endret av en annen bruker")},
      {"deleted", TextLanguage::English, QStringLiteral("delete from %1 where id = 7"), true,
       &AccessTexts::recordDeleted, QStringLiteral("Record has been deleted by another user")},
      {"deleted, Nynorsk", TextLanguage::Nynorsk, QStringLiteral("delete from %1 where id = 7"), true,
       &AccessTexts::recordDeleted, QStringLiteral("Posten er sletta av ein annan brukar")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAccessTextLanguage(c.language);
    // The text table is held against the wording written out here first, so that a wrong text is
    // told apart from an edit that reports the wrong thing.
    EXPECT_EQ(accessTexts(c.language).*(c.expected), c.literal);
    // Puts row 7 back, since the case before may have renamed or deleted it: the insert covers a
    // deleted row, the conflict clause a renamed one.
    adminExec(
        QStringLiteral("insert into %1 (id, name) values (7, 'name 7') on conflict (id) do update set name = 'name 7'")
            .arg(table));
    // Opened before the other user acts, so the data set holds the old row and edit() has to find
    // out about the change from the database.
    auto ds = tableDataSet();
    ds->open();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 7));
    exec(*other, c.otherUser.arg(table));
    if (c.commitOther) other->commit();
    try {
      ds->edit();
      ADD_FAILURE() << "edit started";
    } catch (const DbError& e) {
      EXPECT_EQ(e.message(), c.literal);
    }
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    // Lets go of the row lock in the locked cases. If it were kept, putting row 7 back for the
    // next case would have to wait for it.
    other->rollback();
    session->rollback();
  }
}

// The edit that is refused still reads the row again, so the user sees the other user's name at
// once. The second edit() then compares with those new values and starts.
TEST_F(DataSetEditTest, AChangedRowShowsTheNewValuesAndCanBeEditedThen) {
  auto ds = tableDataSet();
  ds->open();
  ds->setRecNo(4);  // id 5
  exec(*other, QStringLiteral("update %1 set name = 'other user' where id = 5").arg(table));
  other->commit();
  EXPECT_THROW(ds->edit(), DbError);
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("other user"));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("mine"));
  ds->post();
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("mine"));
}

// A view has no primary key the data set can find, so the same record is first edited without a
// key and refused at the post, then edited again after setKeyFields() names ID. From there update,
// insert, delete and locking work through the view.
TEST_F(DataSetEditTest, DataSetOnAViewWritesThroughTheKeyItIsGiven) {
  DataSet ds(session.get());
  ds.setSql(QStringLiteral("select * from %1 order by id").arg(view));
  ds.open();
  ds.setRecNo(2);
  ds.edit();  // no key to lock by, so nothing stops it
  name(ds).setAsString(QStringLiteral("through the view"));
  try {
    ds.post();
    ADD_FAILURE() << "posted without a key";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("primærnøkkel"))) << e.message().toStdString();
  }
  ds.cancel();

  // The key can be given while the data set is open; the edit that follows uses it without a new
  // open().
  ds.setKeyFields(QStringLiteral("ID"));
  ds.edit();
  name(ds).setAsString(QStringLiteral("through the view"));
  ds.post();
  EXPECT_EQ(nameInDatabase(3), QStringLiteral("through the view"));
  ds.append();
  ds.fieldByName(QStringLiteral("ID")).setValue(600);
  name(ds).setAsString(QStringLiteral("new in the view"));
  ds.post();
  EXPECT_EQ(nameInDatabase(600), QStringLiteral("new in the view"));
  // The data set still stands on the record it just posted, so this deletes id 600.
  ds.deleteRecord();
  EXPECT_EQ(nameInDatabase(600), QString());

  // A view's key is locked like a table's.
  ds.first();
  // The lock is taken on the table under the view, and the edit through the view has to meet it.
  exec(*other, QStringLiteral("select * from %1 where id = 1 for update").arg(table));
  EXPECT_THROW(ds.edit(), DbError);
  EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(DataSetEditTest, NamedUpdatingTableOfAJoin) {
  const QString extra = makeTable(
      QStringLiteral("t_ds_extra"),
      QStringLiteral("create table %1 (id integer primary key, label text); insert into %1 values (1, 'one')"));
  DataSet ds(session.get());
  // The first table of the FROM clause is the joined one; the caller names where writes go.
  ds.setSql(
      QStringLiteral("select t.*, e.label from %2 e right join %1 t on t.id = e.id order by t.id").arg(table, extra));
  // Without the name, the writes could go to the joined table, which has no NAME column. The right
  // join keeps each row of the main table, though the joined one has a row for id 1 alone.
  ds.setUpdatingTable(table);
  ds.open();
  ds.edit();
  name(ds).setAsString(QStringLiteral("joined"));
  // LABEL belongs to the other table. The post leaves it out without raising, and reading the row
  // back replaces the typed text with "one".
  ds.fieldByName(QStringLiteral("LABEL")).setAsString(QStringLiteral("not written"));
  ds.post();
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("joined"));
  EXPECT_EQ(selectText(*other, QStringLiteral("select label from %1 where id = 1").arg(extra)), QStringLiteral("one"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("LABEL")).asString(), QStringLiteral("one"));  // read back
}

// With cached updates a change passes through three stages: post() and deleteRecord() keep it in
// the data set, applyUpdates() writes it in the session's transaction, and a commit would make it
// lasting. The test looks at the first two from inside and outside the session, then rolls back in
// place of the commit.
TEST_F(DataSetEditTest, CachedUpdatesAppliedWithoutCommitThenRolledBackLeaveNothing) {
  auto ds = tableDataSet();
  ds->setCachedUpdates(true);
  ds->open();
  ds->setRecNo(0);
  ds->edit();
  name(*ds).setAsString(QStringLiteral("cached change"));
  ds->post();
  EXPECT_EQ(ds->updateStatus(), UpdateStatus::Modified);
  ds->setRecNo(1);
  ds->deleteRecord();
  ds->append();
  ds->fieldByName(QStringLiteral("ID")).setValue(700);
  name(*ds).setAsString(QStringLiteral("cached insert"));
  ds->post();
  EXPECT_EQ(ds->updateStatus(), UpdateStatus::Inserted);
  EXPECT_TRUE(ds->updatesPending());
  // Nothing written yet, not even in this session's transaction.
  EXPECT_EQ(selectText(*session, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("name 1"));
  // Row 2 is there and row 700 is not, which makes one. After applyUpdates() the count is one
  // again, with 700 inserted and 2 deleted.
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1 where id in (2, 700)").arg(table)), 1);

  ds->applyUpdates();
  EXPECT_FALSE(ds->updatesPending());
  EXPECT_TRUE(session->inTransaction());
  // Written in the session's transaction, not committed.
  EXPECT_EQ(selectText(*session, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("cached change"));
  EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1 where id in (2, 700)").arg(table)), 1);
  // The other sessions still see the old name, as nothing has been committed.
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("from server"));  // read back

  session->rollback();
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
  EXPECT_EQ(nameInDatabase(2), QStringLiteral("name 2"));
  EXPECT_EQ(nameInDatabase(700), QString());
  EXPECT_EQ(rowsInDatabase(), 50);
  // The rollback put the rows back in the database; the refresh reads them again, so that the data
  // set shows the old name of row 1 and has row 2 in its place.
  ds->refresh();
  ds->first();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 1"));
  ds->next();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 2"));
}

// The change to row 1 could be written by itself, but the insert under the taken key 2 fails, and
// applyUpdates() then undoes both. Both stay pending, to be put right or cancelled.
TEST_F(DataSetEditTest, CachedUpdatesApplyAllOrNothingAndCancel) {
  auto ds = tableDataSet();
  ds->setCachedUpdates(true);
  ds->open();
  ds->edit();
  name(*ds).setAsString(QStringLiteral("first change"));
  ds->post();
  ds->append();
  ds->fieldByName(QStringLiteral("ID")).setValue(2);  // taken
  name(*ds).setAsString(QStringLiteral("duplicate"));
  ds->post();
  EXPECT_THROW(ds->applyUpdates(), DbError);
  EXPECT_TRUE(ds->updatesPending());
  // Asked in the data set's own session, where a change that had been written but not committed
  // would show. That the select runs at all shows that the failure did not leave the transaction
  // unusable.
  EXPECT_EQ(selectText(*session, QStringLiteral("select name from %1 where id = 1").arg(table)),
            QStringLiteral("name 1"));

  ds->cancelUpdates();
  EXPECT_FALSE(ds->updatesPending());
  // The data set has read 25 of the 50 rows so far; the cancel drops the appended record and
  // leaves those.
  EXPECT_EQ(ds->recordCount(), 25);
  ds->first();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 1"));
  ds->setRecNo(4);
  ds->deleteRecord();
  EXPECT_EQ(ds->recordCount(), 24);
  ds->cancelUpdates();
  EXPECT_EQ(ds->recordCount(), 25);
  // The deleted record comes back at its old number, 4, and not at the end.
  ds->setRecNo(4);
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 5"));
}

// Two ways round the data set's own writing. postLocally() and deleteLocally() change its rows
// alone, so 25 becomes 26 and then 25 again while the table keeps its 50. An apply-record handler
// is asked at each step of a write, and its answer decides who carries the step out.
TEST_F(DataSetEditTest, ClientOnlyRowsAndApplyRecordHandler) {
  auto ds = tableDataSet();
  ds->open();
  // Rows the window manages itself.
  ds->append();
  ds->fieldByName(QStringLiteral("ID")).setValue(900);
  name(*ds).setAsString(QStringLiteral("client only"));
  ds->postLocally();
  EXPECT_EQ(ds->recordCount(), 26);
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("client only"));
  ds->first();
  ds->deleteLocally();
  EXPECT_EQ(ds->recordCount(), 25);
  EXPECT_EQ(rowsInDatabase(), 50);
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));

  // A handler that applies inserts and deletes itself; everything else is the data set's.
  QString actions;
  // Returning true says that the handler has dealt with the step; false leaves it to the data set.
  // Delete returns true without doing anything, so the record leaves the data set while its row
  // stays in the table.
  ds->setApplyRecordHandler([&](DataSet& d, ApplyAction a) {
    actions += QChar(char(a));
    if (a == ApplyAction::Delete) return true;
    if (a == ApplyAction::Insert) {
      exec(*d.session(), QStringLiteral("insert into %1 (id, name) values (%2, 'by handler')")
                             .arg(table)
                             .arg(d.fieldByName(QStringLiteral("ID")).asInteger()));
      return true;
    }
    return a == ApplyAction::Lock || a == ApplyAction::Check;
  });
  ds->last();
  ds->deleteRecord();  // handler: nothing written
  ds->append();
  ds->fieldByName(QStringLiteral("ID")).setValue(901);
  ds->post();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("by handler"));  // read back after the handler's insert
  EXPECT_EQ(actions, QStringLiteral("LCDIR"));
  // The 50 rows and the handler's 901: the deleted record's row is still there, and the
  // client-only 900 was not written.
  EXPECT_EQ(rowsInDatabase(), 51);
}

TEST_F(DataSetEditTest, HooksRunInOrder) {
  auto ds = tableDataSet();
  QStringList calls;
  // Makes a hook that adds its name to `calls`. The list is captured by reference, so all the
  // hooks write to the same one in the order they run.
  auto hook = [&](const char* name) { return [&calls, name](DataSet&) { calls << QString::fromLatin1(name); }; };
  DataSet::Hooks& h = ds->hooks();
  h.afterOpen = hook("afterOpen");
  h.beforeInsert = hook("beforeInsert");
  // Runs between beforeInsert and afterInsert, when the new record exists and can be given default
  // values.
  h.onNewRecord = [&](DataSet& d) {
    calls << QStringLiteral("onNewRecord");
    d.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("default"));
  };
  h.afterInsert = hook("afterInsert");
  h.beforePost = hook("beforePost");
  h.afterPost = hook("afterPost");
  h.beforeEdit = hook("beforeEdit");
  h.afterCancel = hook("afterCancel");
  h.beforeDelete = hook("beforeDelete");
  h.afterDelete = hook("afterDelete");
  ds->open();
  ds->append();
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("default"));
  ds->fieldByName(QStringLiteral("ID")).setValue(800);
  ds->post();
  ds->edit();
  ds->cancel();
  // Deletes the row 800 posted above; the cancelled edit left the data set standing on it.
  ds->deleteRecord();
  EXPECT_EQ(calls,
            (QStringList{QStringLiteral("afterOpen"), QStringLiteral("beforeInsert"), QStringLiteral("onNewRecord"),
                         QStringLiteral("afterInsert"), QStringLiteral("beforePost"), QStringLiteral("afterPost"),
                         QStringLiteral("beforeEdit"), QStringLiteral("afterCancel"), QStringLiteral("beforeDelete"),
                         QStringLiteral("afterDelete")}));

  // A hook that raises stops the post; the record stays in edit state.
  h.beforePost = [](DataSet&) { throw DbError(QStringLiteral("refused")); };
  ds->edit();
  name(*ds).setAsString(QStringLiteral("x"));
  EXPECT_THROW(ds->post(), DbError);
  EXPECT_EQ(ds->state(), DataSetState::Edit);
}

// The post writes the row but leaves the commit to the caller: the old name is still what others
// see, and the rollback takes the change back.
TEST_F(DataSetEditTest, NoCommitOnPostLeavesTheTransactionOpen) {
  auto ds = tableDataSet();
  ds->setCommitOnPost(false);
  ds->open();
  ds->edit();
  name(*ds).setAsString(QStringLiteral("uncommitted"));
  ds->post();
  EXPECT_TRUE(session->inTransaction());
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
  session->rollback();
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));
}

// A handler that writes a new row itself, under a key the record does not hold, gives the row's
// ROWID: the data set reads that row back, knows the record by it, and edits it by its key then.
// The ROWID is the statement's ROWID column where it has one, else the key as text.
TEST_F(DataSetEditTest, ANewRowIsReadBackByTheRowIdItsHandlerGave) {
  struct Case {
    const char* sql;
    bool cached;
    int id;
  };
  // Covers a ROWID column in the statement, the key used in its place, and the handler called from
  // applyUpdates() and not from post(). The ids lie ten apart, so that the rows written, 800, 810
  // and 820, do not collide.
  for (const Case& c : {Case{"select id::text as rowid, t.* from %1 t order by id", false, 700},
                        Case{"select * from %1 order by id", false, 710},
                        Case{"select id::text as rowid, t.* from %1 t order by id", true, 720}}) {
    SCOPED_TRACE(std::string(c.sql) + (c.cached ? " (cached)" : ""));
    auto ds = std::make_unique<DataSet>(session.get());
    ds->setSql(QString::fromLatin1(c.sql).arg(table));
    ds->setCachedUpdates(c.cached);
    ds->setApplyRecordHandler([&](DataSet& d, ApplyAction a, QString& newRowId) {
      // Everything but the insert is left to the data set, so the later edit is locked and written
      // by its own statements.
      if (a != ApplyAction::Insert) return false;
      // The server numbers the row: a hundred past the number typed.
      const qint64 id = d.fieldByName(QStringLiteral("ID")).asInteger() + 100;
      exec(*d.session(), QStringLiteral("insert into %1 (id, name) values (%2, 'by handler')").arg(table).arg(id));
      // The record still holds the typed number, for example 700, while the row went in as 800.
      // This is how the data set learns which row to read back.
      newRowId = QString::number(id);
      return true;
    });
    ds->open();
    ds->append();
    ds->fieldByName(QStringLiteral("ID")).setValue(c.id);
    name(*ds).setAsString(QStringLiteral("typed"));
    ds->post();
    // In the cached case the post has only stored the record; the handler runs here, and the
    // commit below makes its row lasting.
    if (c.cached) ds->applyUpdates();
    session->commit();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), c.id + 100);
    EXPECT_EQ(name(*ds).asString(), QStringLiteral("by handler"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("NOTE")).asString(), QStringLiteral("from server"));
    EXPECT_EQ(ds->rowId(), QString::number(c.id + 100));
    // This edit works only if the record has taken over the new key: looking for 700 would find no
    // row.
    ds->edit();
    name(*ds).setAsString(QStringLiteral("edited"));
    ds->post();
    if (c.cached) ds->applyUpdates();
    session->commit();
    EXPECT_EQ(nameInDatabase(c.id + 100), QStringLiteral("edited"));
    EXPECT_EQ(nameInDatabase(c.id), QString());  // no row under the number typed
    EXPECT_EQ(ds->rowId(), QString::number(c.id + 100));
  }
}

}  // namespace
