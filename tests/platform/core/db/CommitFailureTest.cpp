// Commits the server did not carry out, and the savepoints of callers and of each statement: the
// session says that nothing was saved, ends the transaction as a rollback would and stays usable,
// and a data set keeps what was not saved as pending.
#include "DataSetTestSupport.h"
#include "db/DbError.h"

#include <QtCore/QObject>

using namespace oxa::db;
using namespace oxa::test;

namespace {

const QString kNotSaved = QStringLiteral("Endringene ble ikke lagret: databasen rullet transaksjonen tilbake");

// The ends of a session's transactions as it reports them.
struct Ends {
  explicit Ends(Session& s) {
    QObject::connect(&s, &Session::transactionEnded, &s, [this](bool committed) { seen.push_back(committed); });
  }
  std::vector<bool> seen;
};

class CommitFailureTest : public DataSetTableTest {
 protected:
  // The row of the table as another session sees it: committed or not there.
  QString committedName(int id) { return nameInDatabase(id); }
};

// The ways a caller can leave the session's transaction failed on the server without going
// through the session's savepoints.
struct Breaker {
  const char* what;
  std::function<void(Session&, const QString& table)> breakIt;
  const char* reason;  // what the server said when the transaction failed
};

const Breaker kBreakers[] = {
    {"a failing statement sent raw",
     [](Session& s, const QString& table) {
       s.executeRaw(QStringLiteral("insert into %1 (id, name) values (1, null)").arg(table).toUtf8());
     },
     "null value"},
    {"a savepoint rolled back to by a raw statement that names none",
     [](Session& s, const QString&) { s.executeRaw("rollback to savepoint nowhere"); }, "nowhere"},
};

TEST_F(CommitFailureTest, ACommitInAFailedTransactionRaisesAndLeavesTheSessionUsable) {
  for (const Breaker& b : kBreakers) {
    SCOPED_TRACE(b.what);
    Ends ends(*session);
    exec(*session, QStringLiteral("update %1 set name = 'not to be kept' where id = 3").arg(table));
    // Set inside the transaction, so that only the session's own account keeps it.
    session->setModuleName(QStringLiteral("commit_test"));
    EXPECT_THROW(b.breakIt(*session, table), DbError);
    try {
      session->commit();
      ADD_FAILURE() << "the commit claimed success";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QLatin1String(b.reason))) << e.message().toStdString();
    }
    EXPECT_EQ(ends.seen, std::vector<bool>{false});
    EXPECT_FALSE(session->transactionBlockOpen());
    EXPECT_EQ(committedName(3), QStringLiteral("name 3"));
    // Usable as after a rollback: the module name it had set stands, and the next change is saved.
    EXPECT_EQ(selectText(*session, QStringLiteral("select current_setting('application_name')")),
              QStringLiteral("commit_test"));
    exec(*session, QStringLiteral("update %1 set name = 'kept' where id = 4").arg(table));
    session->commit();
    EXPECT_EQ(committedName(4), QStringLiteral("kept"));
    EXPECT_EQ(ends.seen, (std::vector<bool>{false, true}));
    session->setModuleName(QString());
    adminExec(QStringLiteral("update %1 set name = 'name 4' where id = 4").arg(table));
    QObject::disconnect(session.get(), &Session::transactionEnded, nullptr, nullptr);
  }
}

TEST_F(CommitFailureTest, AStatementAfterTheTransactionFailedReportsItLost) {
  Ends ends(*session);
  exec(*session, QStringLiteral("update %1 set name = 'not to be kept' where id = 3").arg(table));
  EXPECT_THROW(session->executeRaw(QStringLiteral("insert into %1 (id, name) values (1, null)").arg(table).toUtf8()),
               DbError);
  try {
    exec(*session, QStringLiteral("update %1 set name = 'nor this' where id = 5").arg(table));
    ADD_FAILURE() << "the statement ran in a failed transaction";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QLatin1String("null value"))) << e.message().toStdString();
  }
  EXPECT_EQ(ends.seen, std::vector<bool>{false});
  EXPECT_FALSE(session->transactionBlockOpen());
  session->commit();  // nothing left to commit
  EXPECT_EQ(ends.seen, std::vector<bool>{false});
  EXPECT_EQ(committedName(3), QStringLiteral("name 3"));
  EXPECT_EQ(committedName(5), QStringLiteral("name 5"));
}

TEST_F(CommitFailureTest, LogOffInAFailedTransactionRaises) {
  Ends ends(*session);
  exec(*session, QStringLiteral("update %1 set name = 'not to be kept' where id = 3").arg(table));
  EXPECT_THROW(session->executeRaw(QStringLiteral("insert into %1 (id, name) values (1, null)").arg(table).toUtf8()),
               DbError);
  try {
    session->logOff();
    ADD_FAILURE() << "the log-off claimed to have saved";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
  }
  EXPECT_EQ(ends.seen, std::vector<bool>{false});
  EXPECT_FALSE(session->isConnected());
  EXPECT_EQ(committedName(3), QStringLiteral("name 3"));
  session->logOn();
  EXPECT_EQ(selectText(*session, QStringLiteral("select name from %1 where id = 3").arg(table)),
            QStringLiteral("name 3"));
}

// A post that the server refuses only at commit (a deferred constraint): the record stays as it
// was typed, still to be saved, and is saved once it is put right.
TEST_F(CommitFailureTest, APostRefusedAtCommitStaysPending) {
  const QString child = makeTable(QStringLiteral("t_deferred"),
                                  QStringLiteral(
                                      "create table %1 (id integer primary key, parent integer references %2 (id)"
                                      " deferrable initially deferred, label text)")
                                      .arg(QStringLiteral("%1"), table));
  adminExec(QStringLiteral("insert into %1 values (1, 1, 'one')").arg(child));
  struct Case {
    const char* what;
    bool inserting;
  };
  for (const Case& c : {Case{"an insert", true}, Case{"an update", false}}) {
    SCOPED_TRACE(c.what);
    Ends ends(*session);
    DataSet ds(session.get());
    ds.setSql(QStringLiteral("select * from %1 order by id").arg(child));
    ds.open();
    if (c.inserting) {
      ds.append();
      ds.fieldByName(QStringLiteral("ID")).setValue(2);
      ds.fieldByName(QStringLiteral("LABEL")).setAsString(QStringLiteral("two"));
    } else {
      ds.edit();
    }
    ds.fieldByName(QStringLiteral("PARENT")).setValue(9999);  // no such row: refused at commit
    try {
      ds.post();
      ADD_FAILURE() << "the post claimed to have saved";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QLatin1String("foreign key"))) << e.message().toStdString();
    }
    EXPECT_EQ(ends.seen, std::vector<bool>{false});
    EXPECT_FALSE(session->transactionBlockOpen());
    EXPECT_EQ(ds.state(), c.inserting ? DataSetState::Insert : DataSetState::Edit);
    EXPECT_TRUE(ds.modified());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PARENT")).value().toInt(), 9999);
    auto check = newSession();
    EXPECT_EQ(selectText(*check,
                         QStringLiteral("select string_agg(id || ':' || parent, ',' order by id) from %1").arg(child)),
              QStringLiteral("1:1"));

    ds.fieldByName(QStringLiteral("PARENT")).setValue(2);
    ds.post();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ends.seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(selectText(*check,
                         QStringLiteral("select string_agg(id || ':' || parent, ',' order by id) from %1").arg(child)),
              c.inserting ? QStringLiteral("1:1,2:2") : QStringLiteral("1:2"));
    QObject::disconnect(session.get(), &Session::transactionEnded, nullptr, nullptr);
    adminExec(QStringLiteral("delete from %1 where id <> 1; update %1 set parent = 1").arg(child));
  }
}

// Cached updates applied and then refused at commit: every change is pending again as it was
// before it was applied, and can be put right and saved, or cancelled.
TEST_F(CommitFailureTest, CachedUpdatesRefusedAtCommitArePendingAgain) {
  const QString child = makeTable(QStringLiteral("t_deferred"),
                                  QStringLiteral(
                                      "create table %1 (id integer primary key, parent integer references %2 (id)"
                                      " deferrable initially deferred, label text)")
                                      .arg(QStringLiteral("%1"), table));
  adminExec(QStringLiteral("insert into %1 values (1, 1, 'one'), (2, 2, 'two'), (3, 3, 'three')").arg(child));
  const QString inDatabase =
      QStringLiteral("select string_agg(id || ':' || parent || ':' || label, ',' order by id) from %1").arg(child);
  auto check = newSession();
  DataSet ds(session.get());
  ds.setSql(QStringLiteral("select * from %1 order by id").arg(child));
  ds.setCachedUpdates(true);
  ds.open();
  ds.edit();  // id 1
  ds.fieldByName(QStringLiteral("LABEL")).setAsString(QStringLiteral("one changed"));
  ds.post();
  ds.setRecNo(1);  // id 2
  ds.deleteRecord();
  ds.append();
  ds.fieldByName(QStringLiteral("ID")).setValue(4);
  ds.fieldByName(QStringLiteral("PARENT")).setValue(9999);  // refused at commit
  ds.fieldByName(QStringLiteral("LABEL")).setAsString(QStringLiteral("four"));
  ds.post();
  ds.applyUpdates();
  EXPECT_FALSE(ds.updatesPending());
  try {
    session->commit();
    ADD_FAILURE() << "the commit claimed success";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
  }
  EXPECT_EQ(selectText(*check, inDatabase), QStringLiteral("1:1:one,2:2:two,3:3:three"));
  EXPECT_TRUE(ds.updatesPending());
  ASSERT_EQ(ds.recordCount(), 3);
  ds.first();
  EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("LABEL")).asString(), QStringLiteral("one changed"));
  EXPECT_EQ(ds.fieldByName(QStringLiteral("LABEL")).oldValue().toString(), QStringLiteral("one"));
  ds.last();
  EXPECT_EQ(ds.updateStatus(), UpdateStatus::Inserted);
  EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).value().toInt(), 4);

  // Put right, applied again and saved.
  ds.edit();
  ds.fieldByName(QStringLiteral("PARENT")).setValue(3);
  ds.post();
  ds.applyUpdates();
  session->commit();
  EXPECT_FALSE(ds.updatesPending());
  EXPECT_EQ(selectText(*check, inDatabase), QStringLiteral("1:1:one changed,3:3:three,4:3:four"));

  // Refused again, and this time given up: the rows are as the database has them.
  ds.first();
  ds.edit();
  ds.fieldByName(QStringLiteral("PARENT")).setValue(9999);
  ds.post();
  ds.applyUpdates();
  EXPECT_THROW(session->commit(), DbError);
  ds.cancelUpdates();
  EXPECT_FALSE(ds.updatesPending());
  ds.first();
  EXPECT_EQ(ds.fieldByName(QStringLiteral("PARENT")).value().toInt(), 1);
  ds.refresh();
  EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(CommitFailureTest, SavepointsOfTheCallerAndTheirTexts) {
  Ends ends(*session);
  exec(*session, QStringLiteral("update %1 set name = 'kept' where id = 1").arg(table));
  session->savepoint(QStringLiteral("Før_to"));
  exec(*session, QStringLiteral("update %1 set name = 'kept too' where id = 2").arg(table));
  // Released through the statement's text: rolling back to it is refused after, and only that.
  session->execute("release savepoint før_to");
  EXPECT_THROW(session->rollbackToSavepoint(QStringLiteral("før_to")), DbError);
  session->savepoint(QStringLiteral("b"));
  exec(*session, QStringLiteral("update %1 set name = 'undone' where id = 3").arg(table));
  session->execute("rollback to savepoint b");
  session->execute("RELEASE b;");
  session->savepoint(QStringLiteral("c"));
  session->releaseSavepoint(QStringLiteral("C"));
  for (const QByteArray& misuse : {QByteArray("release savepoint nowhere"), QByteArray("rollback to nowhere")}) {
    SCOPED_TRACE(misuse.constData());
    try {
      session->execute(misuse);
      ADD_FAILURE() << "a savepoint that does not exist was taken";
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlState(), QStringLiteral("3B001"));
      EXPECT_FALSE(e.message().startsWith(kNotSaved));
    }
  }
  EXPECT_THROW(session->releaseSavepoint(QStringLiteral("c")), DbError);
  EXPECT_TRUE(session->transactionBlockOpen());
  EXPECT_TRUE(ends.seen.empty());
  session->commit();
  EXPECT_EQ(ends.seen, std::vector<bool>{true});
  EXPECT_EQ(committedName(1), QStringLiteral("kept"));
  EXPECT_EQ(committedName(2), QStringLiteral("kept too"));
  EXPECT_EQ(committedName(3), QStringLiteral("name 3"));
  // Outside a transaction there is no savepoint to release.
  EXPECT_THROW(session->releaseSavepoint(QStringLiteral("c")), DbError);
  EXPECT_THROW(session->execute("release savepoint c"), DbError);
}

// A statement that does away with the statement's own savepoint cannot be undone alone: the
// transaction is lost, and the caller hears it.
TEST_F(CommitFailureTest, AFailedUndoOfAStatementEndsTheTransactionAndSaysSo) {
  Ends ends(*session);
  exec(*session, QStringLiteral("update %1 set name = 'not to be kept' where id = 3").arg(table));
  try {
    session->executeChange("release savepoint oxa_statement");
    ADD_FAILURE() << "the statement's savepoint was gone unnoticed";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(kNotSaved)) << e.message().toStdString();
  }
  EXPECT_EQ(ends.seen, std::vector<bool>{false});
  EXPECT_FALSE(session->transactionBlockOpen());
  EXPECT_EQ(committedName(3), QStringLiteral("name 3"));
  exec(*session, QStringLiteral("update %1 set name = 'kept' where id = 3").arg(table));
  session->commit();
  EXPECT_EQ(committedName(3), QStringLiteral("kept"));
}

}  // namespace
