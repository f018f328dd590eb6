// The row lock of an edit, as the server shows it to a connection of its own: a cancelled edit and
// one refused because another user changed the row let go of the row at once, unless other work
// of the transaction needs the lock to stay; the record messages in the program's languages; and
// changes lost with a session that the server ended, named once the user is logged on again.
#include "DataSetTestSupport.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"

#include <QtCore/QLocale>

using namespace oxa::db;
using namespace oxa::test;

namespace {

class DataSetRowLockTest : public DataSetTableTest {
 protected:
  void TearDown() override {
    setAccessTextLanguage(TextLanguage::English);
    DataSetTableTest::TearDown();
  }

  Field& name(DataSet& ds) { return ds.fieldByName(QStringLiteral("NAME")); }

  // The locks that outlive a statement, which a row lock gives its transaction, held by the
  // session's own server process.
  static qint64 rowLockTraces(int pid) {
    auto observer = newSession();
    return selectInt(*observer, QStringLiteral("select count(*) from pg_locks where pid = %1"
                                               " and locktype in ('tuple', 'transactionid')")
                                    .arg(pid));
  }
  static QString backendState(int pid) {
    auto observer = newSession();
    return selectText(*observer, QStringLiteral("select state from pg_stat_activity where pid = %1").arg(pid));
  }

  // Whether a third user can lock the row at once; the lock, when taken, is let go again.
  bool lockableByAThird(int id) {
    auto third = newSession();
    try {
      exec(*third, QStringLiteral("select * from %1 where id = %2 for update nowait").arg(table).arg(id));
    } catch (const DbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::LockNotAvailable) << e.message().toStdString();
      return false;
    }
    third->rollback();
    return true;
  }

  // The session holds nothing on the server: no row lock, not in a transaction.
  void expectNothingHeld() {
    const int pid = session->sessionId();
    EXPECT_EQ(rowLockTraces(pid), 0);
    EXPECT_EQ(backendState(pid), QStringLiteral("idle"));
    EXPECT_FALSE(session->transactionBlockOpen());
  }
};

TEST_F(DataSetRowLockTest, ACancelledEditLetsGoOfItsRow) {
  auto ds = tableDataSet();
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 5));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("typed, then cancelled"));
  EXPECT_GT(rowLockTraces(session->sessionId()), 0) << "the edit holds its row";
  EXPECT_EQ(backendState(session->sessionId()), QStringLiteral("idle in transaction"));
  EXPECT_FALSE(lockableByAThird(5));

  ds->cancel();
  expectNothingHeld();
  EXPECT_TRUE(lockableByAThird(5));
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 5"));

  // The same holds for an edit whose row was read again meanwhile, and the data set edits on.
  ds->edit();
  ds->refreshRecord();  // posts nothing: the edit has no changes, so it is cancelled first
  expectNothingHeld();
  ds->edit();
  name(*ds).setAsString(QStringLiteral("saved"));
  ds->post();
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("saved"));
  expectNothingHeld();
}

// A result of the same session read on demand, with rows still to come (a list or a grid reading
// as the user scrolls), holds nothing of the edit's transaction: the cancelled edit lets go of its
// row all the same, and the result reads on to its end afterwards. Also when the cancel comes
// while that result waits for its next rows and holds the connection: the row goes as soon as the
// read has ended, not at some later commit.
TEST_F(DataSetRowLockTest, ACancelledEditLetsGoOfItsRowWhileAnotherResultIsStillRead) {
  struct Case {
    const char* name;
    bool readWholeBefore;        // its statement once came whole, so it is read on the session's
                                 // own connection first
    bool openedInTheEdit;        // opened after the row was locked, not before
    bool fetchedInTheEdit;       // more of its rows read while the row was locked
    bool cancelledWhileItWaits;  // the cancel comes while its next rows are awaited
  };
  const Case cases[] = {
      {"opened before the edit", false, false, false, false},
      {"opened before the edit, read on the session's connection first", true, false, false, false},
      {"opened before the edit, read on during it", false, false, true, false},
      {"opened during the edit", false, true, false, false},
      {"opened during the edit and read on", false, true, true, false},
      {"cancelled while it waits for its next rows", false, false, false, true},
  };
  // Its rows after the fifth wait for a lock another connection holds, as rows that are slow to
  // come do.
  const QString waitingSql =
      QStringLiteral("select t.*, case when t.id > 5 then pg_advisory_xact_lock_shared(hashtext('%1'))::text end "
                     "as waited from %1 t order by t.id")
          .arg(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = std::make_unique<DataSet>(session.get());
    reading->setSql(c.cancelledWhileItWaits ? waitingSql : QStringLiteral("select * from %1 order by id").arg(table));
    if (c.readWholeBefore) {
      reading->setReadBuffer(100);
      reading->open();
      reading->close();
    }
    reading->setReadBuffer(5);
    auto editing = tableDataSet();
    editing->open();
    if (!c.openedInTheEdit) reading->open();
    ASSERT_TRUE(editing->locate(QStringLiteral("ID"), 5));
    editing->edit();
    name(*editing).setAsString(QStringLiteral("typed, then cancelled"));
    if (c.openedInTheEdit) reading->open();
    if (c.fetchedInTheEdit) reading->fetchMore(5);
    ASSERT_FALSE(reading->allFetched()) << "the result has rows still to read";

    if (c.cancelledWhileItWaits) {
      auto holder = newSession();
      holder->executeRaw(QStringLiteral("select pg_advisory_lock(hashtext('%1'))").arg(table).toUtf8());
      // While the read waits, the program answers what must be answered meanwhile; here the edit
      // is cancelled then, and the rows are let come.
      bool cancelled = false;
      Session::setWaitHook([&] {
        if (cancelled) return;
        cancelled = true;
        editing->cancel();
        holder->executeRaw(QStringLiteral("select pg_advisory_unlock(hashtext('%1'))").arg(table).toUtf8());
      });
      try {
        reading->fetchMore(5);
      } catch (...) {
        Session::setWaitHook({});
        throw;
      }
      Session::setWaitHook({});
      ASSERT_TRUE(cancelled) << "the read waited";
      EXPECT_EQ(editing->state(), DataSetState::Browse);
    } else {
      editing->cancel();
    }
    expectNothingHeld();
    EXPECT_TRUE(lockableByAThird(5));
    reading->fetchAll();
    EXPECT_EQ(reading->recordCount(), 50);
    expectNothingHeld();
  }
}

TEST_F(DataSetRowLockTest, AnEditRefusedForAnotherUsersChangeHoldsNoLock) {
  auto ds = tableDataSet();
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 7));
  exec(*other, QStringLiteral("update %1 set name = 'other user' where id = 7").arg(table));
  other->commit();
  setAccessTextLanguage(TextLanguage::Bokmal);
  try {
    ds->edit();
    ADD_FAILURE() << "the edit started";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Posten er endret av en annen bruker"));
  }
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  expectNothingHeld();
  // The other user goes on with the row at once, and so may this one.
  exec(*other, QStringLiteral("update %1 set name = 'other user again' where id = 7").arg(table));
  other->commit();
  EXPECT_THROW(ds->edit(), DbError);
  expectNothingHeld();
  ds->edit();
  name(*ds).setAsString(QStringLiteral("mine"));
  ds->post();
  EXPECT_EQ(nameInDatabase(7), QStringLiteral("mine"));
}

// With other work pending in the transaction the lock cannot go alone: cancelling keeps it, and
// the other work is saved later all the same.
TEST_F(DataSetRowLockTest, CancellingKeepsTheLockWhileOtherWorkIsPending) {
  struct Case {
    const char* name;
    // What the session does besides editing row 5 in `first`, before or after its lock, given
    // the data set `second`.
    std::function<void(DataSet&)> before, after;
    int heldRow;         // a row that must stay locked after the cancel (0: none besides 5)
    QString savedName3;  // row 3's name in the database after the commit
  };
  auto postRow3 = [this](DataSet& second) {
    ASSERT_TRUE(second.locate(QStringLiteral("ID"), 3));
    second.edit();
    name(second).setAsString(QStringLiteral("pending change"));
    second.post();
  };
  auto lockRow6 = [](DataSet& second) {
    ASSERT_TRUE(second.locate(QStringLiteral("ID"), 6));
    second.edit();
  };
  const Case cases[] = {
      {"a change posted before the edit", postRow3, {}, 0, QStringLiteral("pending change")},
      {"a change posted after the edit", {}, postRow3, 0, QStringLiteral("pending change")},
      {"a row written without a lock after the edit",
       {},
       [this](DataSet&) {
         exec(*session, QStringLiteral("update %1 set name = 'pending change' where id = 3").arg(table));
       },
       0,
       QStringLiteral("pending change")},
      {"another row locked right after", {}, lockRow6, 6, QStringLiteral("name 3")},
      {"another row locked after a read",
       {},
       [&](DataSet& second) {
         EXPECT_EQ(selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 50);
         lockRow6(second);
       },
       6,
       QStringLiteral("name 3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adminExec(QStringLiteral("update %1 set name = 'name ' || id where id in (3, 5, 6)").arg(table));
    auto first = tableDataSet();
    auto second = tableDataSet();
    for (DataSet* ds : {first.get(), second.get()}) {
      ds->setCommitOnPost(false);
      ds->open();
    }
    if (c.before) c.before(*second);
    ASSERT_TRUE(first->locate(QStringLiteral("ID"), 5));
    first->edit();
    if (c.after) c.after(*second);
    first->cancel();

    EXPECT_TRUE(session->transactionBlockOpen()) << "the other work is still pending";
    EXPECT_FALSE(lockableByAThird(5)) << "the lock stays with the work it cannot be parted from";
    if (c.heldRow) {
      EXPECT_FALSE(lockableByAThird(c.heldRow)) << "the other edit keeps its row";
    }
    if (second->state() != DataSetState::Browse) second->cancel();
    session->commit();
    EXPECT_EQ(nameInDatabase(3), c.savedName3);
    expectNothingHeld();
  }
}

// The record messages speak the locale's language; a locale that names none (C, POSIX) gets the
// program's own, Bokmål.
TEST_F(DataSetRowLockTest, RecordMessagesFollowTheLocale) {
  struct Case {
    const char* locale;
    TextLanguage language;
    QString locked, changed, deleted;
  };
  const QString nbLocked = QStringLiteral("Posten er låst av en annen bruker");
  const QString nbChanged = QStringLiteral("Posten er endret av en annen bruker");
  const QString nbDeleted = QStringLiteral("Posten er slettet av en annen bruker");
  const Case cases[] = {
      {"nb_NO", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
      {"nn_NO", TextLanguage::Nynorsk, QStringLiteral("Posten er låst av ein annan brukar"),
       QStringLiteral("Posten er endra av ein annan brukar"), QStringLiteral("Posten er sletta av ein annan brukar")},
      {"en_US", TextLanguage::English, QStringLiteral("Record is locked by another user"),
       QStringLiteral("Record has been changed by another user"),
       QStringLiteral("Record has been deleted by another user")},
      {"de_DE", TextLanguage::English, QStringLiteral("Record is locked by another user"),
       QStringLiteral("Record has been changed by another user"),
       QStringLiteral("Record has been deleted by another user")},
      {"C", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
      {"POSIX", TextLanguage::Bokmal, nbLocked, nbChanged, nbDeleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TextLanguage language = textLanguageFor(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(accessTexts(language).recordLocked, c.locked);
    EXPECT_EQ(accessTexts(language).recordChanged, c.changed);
    EXPECT_EQ(accessTexts(language).recordDeleted, c.deleted);
  }

  // And the data set says it so: a row another user holds, under a locale without a language.
  setAccessTextLanguage(textLanguageFor(QLocale::c()));
  auto ds = tableDataSet();
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 9));
  exec(*other, QStringLiteral("select * from %1 where id = 9 for update").arg(table));
  try {
    ds->edit();
    ADD_FAILURE() << "the edit started";
  } catch (const DbError& e) {
    EXPECT_EQ(e.message(), nbLocked);
  }
  expectNothingHeld();
}

// The server ends the session while changes are written but not saved: once the user is logged on
// again, the data set shows what the server holds and names the rows whose changes were lost.
class LostChangesTest : public DataSetRowLockTest {
 protected:
  std::unique_ptr<DataSet> openDataSet(QStringList* told) {
    auto ds = tableDataSet();
    ds->setCommitOnPost(false);
    ds->open();
    QObject::connect(ds.get(), &DataSet::changesLost, [told](const QString& message) { *told << message; });
    return ds;
  }
  // What happens meanwhile happens between the end and the new logon (another user's change).
  void endSessionAndLogOnAgain(const std::function<void()>& meanwhile = {}) {
    ASSERT_TRUE(terminateBackend(session->sessionId()));
    if (meanwhile) meanwhile();
    try {
      exec(*session, QStringLiteral("select 1"));
      ADD_FAILURE() << "a statement on an ended connection succeeded";
    } catch (const DbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::ConnectionLost);
    }
    EXPECT_EQ(Session::reconnectLostSessions(), 1);
  }
};

TEST_F(LostChangesTest, TheRowsAreReadAgainAndNamed) {
  QStringList told;
  auto ds = openDataSet(&told);
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 5));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("lost change"));
  ds->post();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 8));
  ds->deleteRecord();
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("typed, not posted"));
  ds->fetchAll();
  EXPECT_EQ(ds->recordCount(), 49);

  endSessionAndLogOnAgain();
  ASSERT_EQ(told.size(), 1);
  const QString& message = told.first();
  EXPECT_TRUE(message.contains(QStringLiteral("5 (lost change)"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("8 (name 8)"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("2 (typed, not posted)"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("gikk tapt"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("3 ("))) << "only the rows that were changed";

  // The data set shows what the server holds, and goes on.
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  ds->fetchAll();
  EXPECT_EQ(ds->recordCount(), 50);
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 5));
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 5"));
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("name 2"));
  EXPECT_TRUE(ds->locate(QStringLiteral("ID"), 8));
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("name 5"));
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 5));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("saved after all"));
  ds->post();
  session->commit();
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("saved after all"));
}

// An edit typed and not posted when the server ended the session, whose row another user then
// changed and saved: once the user is logged on again the edit is gone and named, the data set
// shows the other user's row, and nothing the user typed is written by a later post.
TEST_F(LostChangesTest, AnEditAloneIsGivenUpAndNamedAndNeverWritesOverAnotherUsersChange) {
  QStringList told;
  auto ds = openDataSet(&told);
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 6));
  ds->edit();
  name(*ds).setAsString(QStringLiteral("typed before the end"));

  endSessionAndLogOnAgain([this] {
    exec(*other, QStringLiteral("update %1 set name = 'the other user''s' where id = 6").arg(table));
    other->commit();
  });

  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.first().contains(QStringLiteral("6 (typed before the end)"))) << told.first().toStdString();
  EXPECT_TRUE(told.first().contains(QStringLiteral("gikk tapt"))) << told.first().toStdString();
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 6));
  EXPECT_EQ(name(*ds).asString(), QStringLiteral("the other user's"));
  ds->post();
  session->commit();
  EXPECT_EQ(nameInDatabase(6), QStringLiteral("the other user's"));
  expectNothingHeld();
}

// The row lock of an edit goes with the transaction it was taken in, ended while the edit waits (a
// commit or rollback of the session by another part of the window). The post locks and compares
// the row again: a row another user changed meanwhile is refused with the changed-row text and
// shown as the other user saved it; an unchanged one is written.
TEST_F(DataSetRowLockTest, AnEditWhoseLockWentWithItsTransactionIsComparedAgainBeforeItIsWritten) {
  struct Case {
    const char* name;
    bool changedByOther;
    std::function<void(Session&)> end;
  };
  const Case cases[] = {
      {"changed after a rollback", true, [](Session& s) { s.rollback(); }},
      {"changed after a commit", true, [](Session& s) { s.commit(); }},
      {"unchanged after a rollback", false, [](Session& s) { s.rollback(); }},
  };
  setAccessTextLanguage(TextLanguage::Bokmal);
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    auto ds = tableDataSet();
    ds->setCommitOnPost(false);
    ds->open();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), id));
    ds->edit();
    name(*ds).setAsString(QStringLiteral("mine"));
    EXPECT_FALSE(lockableByAThird(id)) << "the edit holds the row";
    c.end(*session);
    if (c.changedByOther) {
      exec(*other, QStringLiteral("update %1 set name = 'theirs' where id = %2").arg(table).arg(id));
      other->commit();
    }
    if (c.changedByOther) {
      try {
        ds->post();
        ADD_FAILURE() << "the post wrote over the other user's change";
      } catch (const DbError& e) {
        EXPECT_EQ(e.message(), accessTexts(TextLanguage::Bokmal).recordChanged);
      }
      EXPECT_EQ(ds->state(), DataSetState::Browse) << "the edit is given up";
      EXPECT_EQ(name(*ds).asString(), QStringLiteral("theirs"));
      EXPECT_EQ(nameInDatabase(id), QStringLiteral("theirs"));
      expectNothingHeld();
    } else {
      ds->post();
      session->commit();
      EXPECT_EQ(nameInDatabase(id), QStringLiteral("mine"));
    }
  }
}

TEST_F(LostChangesTest, SavedOrUndoneChangesAreNotNamed) {
  struct Case {
    const char* name;
    std::function<void(Session&)> end;  // how the change left the transaction
  };
  const Case cases[] = {
      {"saved", [](Session& s) { s.commit(); }},
      {"undone", [](Session& s) { s.rollback(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList told;
    auto ds = openDataSet(&told);
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 4));
    ds->edit();
    name(*ds).setAsString(QStringLiteral("name 4"));  // the value it has: whatever the end, the row reads the same
    ds->post();
    c.end(*session);
    endSessionAndLogOnAgain();
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  }
}

}  // namespace
