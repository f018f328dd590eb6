/*
 * Runs the database services against a live PostgreSQL server and checks the results as a caller
 * sees them: values and defaults, pending work, transactions, error texts, cloning and logon. The
 * fixture gives each test a table of its own and services over a new session. Tests that must lose
 * a session or log on as another user make further services beside the fixture's. Work posted by a
 * data set stays in the session's open transaction, so many checks read it back through the same
 * services before a commit or rollback. Tests that install a message presenter or dialog responder
 * take it away again, since it refers to their local variables.
 */
#include "DbTestSupport.h"
#include "L1DOA_Imp.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Session.h"

#include "L1basis.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace oxa;
using oxa::db::DataSet;
using oxa::db::DataSetState;
using oxa::db::Session;
using oxa::test::adminExec;
using oxa::test::uniqueName;

namespace {

// A table of the test's own and database services over a fresh superuser session.
class DBServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unique name keeps tests apart on a shared server. The table is made outside the session
    // under test, so it is there for every session a test opens and no rollback in a test removes
    // it.
    table = uniqueName(QStringLiteral("t_services"));
    adminExec(QStringLiteral("create table %1 (id integer primary key, name varchar(40), note text)").arg(table));
    // The released session belongs to the services from here on, which is what the true flag
    // stands for. The password test below shows the other form, where the caller keeps the session
    // and passes false.
    services = CreateDBServices(oxa::test::newSession().release(), true);
  }
  void TearDown() override {
    // The services must go before the drop. A session that has only read the table still holds a
    // lock on it until its transaction ends, and the drop, which runs on another connection, would
    // wait for that lock.
    services.reset();
    adminExec(QStringLiteral("drop table if exists %1 cascade").arg(table));
  }
  QString table;
  std::shared_ptr<IOxaOracleDOADBServices> services;
};

TEST_F(DBServicesTest, SelectRoutinesOnEmptyNullLongAndSeveralRows) {
  // Twelve characters repeated 20000 times give 240000 characters. Four of the twelve take two
  // bytes in UTF-8, so a length counted in bytes instead of characters would show up as a cut or
  // garbled text.
  const QString longText = QString(QStringLiteral("Ålesund æøå ")).repeated(20000);
  // Row 1 has a name and no note, row 2 a note and no name, row 3 a name only. The checks below
  // lean on these nulls, so a change here changes what they mean.
  services->ExecuteSQL(
      QStringLiteral("insert into %1 values (1, 'en', null), (2, null, '%2'), (3, 'tre', null)").arg(table, longText));
  struct Case {
    QString where;
    int integer;
    QString text;
  };
  const QList<Case> cases = {
      {QStringLiteral("id = 99"), -7, QStringLiteral("default")},  // no row: the default
      {QStringLiteral("id = 1"), 1, QStringLiteral("en")},         // one row
      {QStringLiteral("id >= 1"), 1, QStringLiteral("en")},        // several rows: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where.toStdString());
    // The ordering settles which row is the first: "id >= 1" matches rows 1, 2 and 3, and the
    // answer has to be 1 and "en".
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select id from %1 where %2 order by id").arg(table, c.where), -7),
              c.integer);
    EXPECT_EQ(services->SelectString(QStringLiteral("select name from %1 where %2 order by id").arg(table, c.where),
                                     QStringLiteral("default")),
              c.text);
  }
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select null::integer"), 42), 42) << "null gives the default";
  EXPECT_EQ(services->SelectString(QStringLiteral("select name from %1 where id = 2").arg(table), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_EQ(services->SelectString(QStringLiteral("select note from %1 where id = 2").arg(table)), longText)
      << "a long text comes whole";
  // 2.5 has an exact binary form, so comparing the numeric with a double by equality is sound
  // here.
  EXPECT_EQ(services->SelectValue(QStringLiteral("select 2.5::numeric"), QVariant()).toDouble(), 2.5);

  // No row gives an invalid QVariant, which a caller can tell from a row whose columns are null.
  // One row gives a list with one entry for each column, in the order of the select.
  EXPECT_FALSE(services->SelectRow(QStringLiteral("select * from %1 where id = 99").arg(table)).isValid());
  const QVariantList row =
      services->SelectRow(QStringLiteral("select id, name, note from %1 where id = 1").arg(table)).toList();
  ASSERT_EQ(row.size(), 3);
  EXPECT_EQ(row[0].toInt(), 1);
  EXPECT_EQ(row[1].toString(), QStringLiteral("en"));
  EXPECT_TRUE(row[2].isNull());
  try {
    // The table has three rows, so this must raise. Unlike the scalar routines above, SelectRow
    // does not settle for the first row.
    services->SelectRow(QStringLiteral("select id from %1").arg(table));
    FAIL() << "several rows accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Spørring returnerer mer enn en rad"));
  }

  // Both lists start with an entry so that appending can be told from replacing. The query gives
  // ("en", 10), ("-", null) and ("tre", 30). The null becomes 77, and the return value counts the
  // 3 rows added, not the 4 entries the list then has.
  QStringList strings{QStringLiteral("before")};
  QList<int> objects{-1};
  EXPECT_EQ(services->FillStrings(QStringLiteral(
                                      "select coalesce(name, '-'), case when id = 2 then null else id * 10 end "
                                      "from %1 order by id")
                                      .arg(table),
                                  strings, true, 77, &objects),
            3);
  EXPECT_EQ(strings,
            (QStringList{QStringLiteral("before"), QStringLiteral("en"), QStringLiteral("-"), QStringLiteral("tre")}));
  EXPECT_EQ(objects, (QList<int>{-1, 10, 77, 30})) << "the list is not cleared; a null object takes the null value";
}

TEST_F(DBServicesTest, PendingChangesAndTransaction) {
  QObject owner;
  // The owner deletes the data set when the test body ends. That comes before TearDown ends the
  // session, so the data set never outlives the session it is tied to.
  auto* ds = new DataSet(services->GetSession(), &owner);
  ds->setSql(QStringLiteral("select id, name from %1").arg(table));
  // Without a commit on post, a posted record rests in the open transaction. That state is what
  // separates the two forms of HasPendingChanges: false asks for edits in progress only, true also
  // for posted changes that are not committed.
  ds->setCommitOnPost(false);
  ds->open();
  // An open query alone is no pending change, even when uncommitted work is asked for.
  EXPECT_FALSE(services->HasPendingChanges(&owner, true));
  ds->insert();
  ds->fieldByName(QStringLiteral("ID")).setValue(1);
  EXPECT_TRUE(services->HasPendingChanges(&owner, false)) << "a record being inserted";
  ds->post();
  EXPECT_FALSE(services->HasPendingChanges(&owner, false));
  EXPECT_TRUE(services->HasPendingChanges(&owner, true)) << "posted, not committed";
  services->Commit();
  EXPECT_FALSE(services->HasPendingChanges(&owner, true));

  ds->edit();
  ds->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("endret"));
  services->CancelPendingEdits(&owner);
  EXPECT_EQ(ds->state(), DataSetState::Browse);
  // The row was posted with only its ID, so its name is null and SelectString gives the empty
  // default. Had the cancelled edit been posted, "endret" would come back instead.
  EXPECT_TRUE(services->SelectString(QStringLiteral("select name from %1").arg(table)).isEmpty());
}

// A check of the pending work that fails for another reason than a lost connection (here the
// server has given up the transaction it would look into) is an error the user is shown, and it
// counts as work: the save question is asked rather than skipped.
TEST_F(DBServicesTest, ACheckThatFailsIsShownAndCountsAsWork) {
  QStringList told;
  // The presenter takes the place of the message box and stays installed after this test unless it
  // is removed. It writes to a local list, so it must not outlive the test body.
  SetMessagePresenter([&told](TL1MessageKind kind, const QString&, const QString& text) {
    EXPECT_EQ(kind, TL1MessageKind::Error);
    told << text;
  });
  // A destructor removes the presenter also when an ASSERT leaves the test early. Being declared
  // after the list, it runs before the list is destroyed.
  struct Restore {
    ~Restore() { SetMessagePresenter({}); }
  } restore;
  QObject owner;
  Session* session = services->GetSession();
  // The savepoint puts the session inside a transaction. The division by zero then fails that
  // transaction, and PostgreSQL refuses further queries in it until a rollback. The connection
  // itself stays up, which sets this case apart from a lost one.
  session->savepoint(QStringLiteral("venter"));
  EXPECT_THROW(session->executeRaw("select 1/0"), db::DbError);
  EXPECT_TRUE(SaveHasWork(*services, &owner)) << "a check that cannot tell counts as work";
  // This has to be an ASSERT, since the lines below read the first message and there must be one.
  ASSERT_EQ(told.size(), 1);
  const QString said = QStringLiteral(
      "Klarte ikke å finne ut om det finnes endringer som ikke er lagret. Endringene regnes som ulagrede.\n\n");
  EXPECT_TRUE(told.first().startsWith(said)) << told.first().toStdString();
  EXPECT_GT(told.first().size(), said.size()) << "the server's reason follows";
  // Undone, the session answers again, and nothing more is shown.
  session->rollback();
  EXPECT_FALSE(SaveHasWork(*services, &owner));
  EXPECT_EQ(told.size(), 1);
}

// A window's save command after the server ended its session: changes pending at the end stay the
// user's until the save tells what became of them, asked once or again; a session that held none
// has nothing to save, and after logging on again neither has the one that did.
TEST_F(DBServicesTest, TheSaveKeepsWorkTheServerEndedUntilItIsTold) {
  // The expected answer follows the insert column: work exists from the moment a record is being
  // inserted, whether or not it was posted. The post column only has effect together with insert.
  const struct {
    const char* name;
    bool insert, post, expected;
  } cases[] = {
      {"a posted change", true, true, true},
      {"an insert not yet posted", true, false, true},
      {"nothing", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has services of its own because its server session is ended on purpose. The
    // fixture's services keep their connection and are used at the end to look at the table from
    // outside.
    auto own = CreateDBServices(oxa::test::newSession().release(), true);
    QObject owner;
    auto* ds = new DataSet(own->GetSession(), &owner);
    ds->setSql(QStringLiteral("select id, name from %1").arg(table));
    ds->setCommitOnPost(false);
    ds->open();
    if (c.insert) {
      ds->insert();
      ds->fieldByName(QStringLiteral("ID")).setValue(7);
      if (c.post) ds->post();
    }
    // This settles the state before the connection is cut. If the work were not seen here, the
    // checks after the cut would say nothing about keeping it.
    ASSERT_EQ(SaveHasWork(*own, &owner), c.insert);
    ASSERT_TRUE(oxa::test::terminateBackend(own->GetSession()->sessionId()));
    // The session does not know yet that its server side is gone, so this check is the one that
    // finds out. The next one starts from a session that already knows. Both must give the same
    // answer, or asking twice would lose the user's work.
    EXPECT_EQ(SaveHasWork(*own, &owner), c.expected) << "the check that meets the end";
    EXPECT_EQ(SaveHasWork(*own, &owner), c.expected) << "a check after it";
    if (c.post) {
      // The posted change went away with the server's transaction, so the commit cannot succeed
      // and has to raise. Returning quietly would tell the user that the change was saved.
      EXPECT_THROW(own->Commit(), db::DbError) << "the save tells";
    }
    // An insert that was not posted lives in the data set and not on the server, so reconnecting
    // does not clear it. It is cancelled here so that the last check is about what the session
    // itself remembers.
    ds->cancel();
    own->GetSession()->reconnect();
    EXPECT_FALSE(SaveHasWork(*own, &owner)) << "logged on again";
    // The server rolls back the transaction of a session it ends, so no case leaves a row behind.
    // That is also why each case can use the ID 7 again.
    EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from %1").arg(table), -1), 0);
  }
}

// An edit counts for the window that holds its data set, however deep, and for no other; a data
// set that moved to another session or is gone counts for none.
TEST_F(DBServicesTest, PendingChangesAreThoseOfTheOwnersDataSetsOnThisSession) {
  // The owners form a tree: the window holds the page, the page holds the deep widget, and the
  // data set sits under that one. The other window is a tree of its own, though its data set
  // shares the session.
  QWidget window, other;
  auto* page = new QWidget(&window);
  auto* deep = new QWidget(page);
  // Leaves the new data set in the middle of an insert, which HasPendingChanges counts even when
  // it is asked for edits only.
  const auto editing = [&](QObject* parent) {
    auto* ds = new DataSet(services->GetSession(), parent);
    ds->setSql(QStringLiteral("select id, name from %1").arg(table));
    ds->setCommitOnPost(false);
    ds->open();
    ds->insert();
    return ds;
  };
  DataSet* inWindow = editing(deep);
  DataSet* elsewhere = editing(&other);
  EXPECT_TRUE(services->HasPendingChanges(&window, false)) << "a data set some widgets down";
  EXPECT_TRUE(services->HasPendingChanges(page, false));
  EXPECT_FALSE(services->HasPendingChanges(new QWidget(&window), false)) << "a sibling of the page holds none";

  inWindow->cancel();
  EXPECT_FALSE(services->HasPendingChanges(&window, false)) << "only the other window's edit is left";
  EXPECT_TRUE(services->HasPendingChanges(&other, false));

  elsewhere->cancel();
  Session second;
  // Moving the data set also takes it out of the first session's collection, which the count below
  // checks directly.
  elsewhere->setSession(&second);
  EXPECT_FALSE(services->HasPendingChanges(&other, false)) << "on another session";
  EXPECT_EQ(services->GetSession()->dataSets().count(elsewhere), 0);

  // The insert is started again so that the data set is deleted in the middle of an edit. If the
  // session kept the pointer, the next check would walk into a deleted object.
  inWindow->insert();
  EXPECT_TRUE(services->HasPendingChanges(&window, false));
  delete inWindow;
  EXPECT_FALSE(services->HasPendingChanges(&window, false));
  EXPECT_EQ(services->GetSession()->dataSets().count(inWindow), 0) << "a data set that is gone is forgotten";
}

// The foreign key makes the order visible. Detail row 50 refers to master row 5, and the server
// checks that as soon as the detail is inserted, so posting the detail first would raise an error.
TEST_F(DBServicesTest, PostPendingEditsPostsMastersBeforeDetails) {
  const QString detail = table + QStringLiteral("_d");
  adminExec(QStringLiteral("create table %1 (id integer primary key, master_id integer not null references %2(id))")
                .arg(detail, table));
  QObject owner;
  auto* master = new DataSet(services->GetSession(), &owner);
  master->setSql(QStringLiteral("select id, name from %1").arg(table));
  master->setCommitOnPost(false);
  auto* det = new DataSet(services->GetSession(), &owner);
  det->setSql(QStringLiteral("select id, master_id from %1 where master_id = :id").arg(detail));
  det->setCommitOnPost(false);
  // Ties the detail's :id parameter to the master's ID field. This link is also what marks one
  // data set as the master of the other.
  det->setMaster(master, {QStringLiteral("ID")}, {QStringLiteral("ID")});
  master->open();
  master->insert();
  master->fieldByName(QStringLiteral("ID")).setValue(5);
  det->open();
  det->insert();
  det->fieldByName(QStringLiteral("ID")).setValue(50);
  det->fieldByName(QStringLiteral("MASTER_ID")).setValue(5);
  // Both data sets are in the middle of an insert here, so one call has two records to post and an
  // order to choose.
  services->PostPendingEdits(&owner);
  EXPECT_EQ(master->state(), DataSetState::Browse);
  EXPECT_EQ(det->state(), DataSetState::Browse);
  // The read goes through the same session and therefore sees the row before any commit. After the
  // rollback the same table must count 0, which shows that posting did not commit.
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select master_id from %1 where id = 50").arg(detail), 0), 5);
  services->Rollback();
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from %1").arg(detail), -1), 0)
      << "nothing was committed";
}

TEST_F(DBServicesTest, AssignConnection) {
  QObject owner;
  // Made without a session on purpose, so that the one it has afterwards can only come from
  // AssignConnectionToAll. The plain QObject beside it is passed over there without an error.
  auto* ds = new DataSet(&owner);
  QObject* plain = new QObject(&owner);
  services->AssignConnectionToAll(&owner);
  EXPECT_EQ(ds->session(), services->GetSession());
  try {
    // Naming a single object that cannot take a session is an error, while the call for a whole
    // owner skips such objects. The message tells the class of the object and ends with the
    // routine that raised it.
    services->AssignConnectionTo(plain);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_TRUE(
        e.message().contains(QStringLiteral("Klarte ikke tilordne TOracleSession til objekt med klasse: QObject")));
    EXPECT_TRUE(e.message().endsWith(QStringLiteral("Problemet oppstod i: TOXADOADBServices.AssignConnectionTo")));
  }
  TOXADatabaseConnection connection(oxa::test::newSession().release(), true);
  // The same call on the derived class must end with its own class name, so the text cannot be
  // fixed in the base class.
  try {
    connection.AssignConnectionTo(plain);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().endsWith(QStringLiteral("TOXADatabaseConnection.AssignConnectionTo")))
        << "errors name the class at hand";
  }
}

// Database services of a kind with no session of the access layer under them.
class SessionlessServices final : public IOxaDBServices {
 public:
  // The bodies do the least their return types allow. What the tests need is an object that
  // implements the general interface but offers no GetSession(), so that looking for a session in
  // it finds none.
  void CancelPendingEdits(QObject*) override {}
  void PostPendingEdits(QObject*) override {}
  void ExecuteSQL(const QString&, bool) override {}
  int ExecuteSQLRowsProcessed(const QString&) override { return 0; }
  void RunInBackground(std::shared_ptr<IOxaDBBackgroundThread>) override {}
  void ExecuteSQLInBackground(const QByteArray&, const QByteArray&, const QByteArray&) override {}
  bool HasPendingChanges(QObject*, bool) override { return false; }
  void AssignConnectionToAll(QObject*) override {}
  void AssignConnectionTo(QObject*) override {}
  int SelectInteger(const QString&, int defaultValue) override { return defaultValue; }
  QString SelectString(const QString&, const QString& defaultValue) override { return defaultValue; }
  QVariant SelectValue(const QString&, const QVariant& defaultValue) override { return defaultValue; }
  QVariant SelectRow(const QString&) override { return {}; }
  DataSet* OpenDataSet(const QString&) override { return nullptr; }
  int FillStrings(const QString&, QStringList&, bool, int, QList<int>*) override { return 0; }
  void Commit() override {}
  void Rollback() override {}
  void Savepoint(const QString&) override {}
  void RollbackToSavepoint(const QString&) override {}
  bool IsRoleEnabled(const QString&) override { return false; }
  QString GetEnabledRoles() override { return {}; }
  std::shared_ptr<IOxaDBServices> CloneConnection() override { return nullptr; }
  QString GetLogonUsername() override { return {}; }
  QString GetLogonPassword() override { return {}; }
  QString GetLogonDatabase() override { return {}; }
  void ShowLogonDialog() override {}
  bool IsConnectionAlive() override { return false; }
  void SetConnected(bool) override {}
  void ShowChangePasswordDialog() override {}
};

TEST_F(DBServicesTest, MustGetDBSessionGivesTheSessionOrSaysWhyNot) {
  EXPECT_EQ(MustGetDBSession(services.get()), services->GetSession());
  SessionlessServices sessionless;
  // The two ways to have no session get different texts: a null pointer, and services that exist
  // but are of another kind.
  const struct {
    const char* what;
    IOxaDBServices* services;
    QString message;
  } cases[] = {
      {"no services", nullptr, QStringLiteral("Databasetjenestene mangler")},
      {"services of another kind", &sessionless, QStringLiteral("Databasetjenestene har ingen databasesesjon")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      MustGetDBSession(c.services);
      // ADD_FAILURE lets the loop go on to the next case, where FAIL would end the whole test.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // The message has three parts, checked one by one: a fixed start, the reason for the case at
      // hand, and the routine that raised it.
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Intern feil: "))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
      EXPECT_TRUE(e.message().endsWith(QStringLiteral("Problemet oppstod i: MustGetDBSession")));
    }
  }
}

// The same question as for MustGetDBSession, but here a missing session is an ordinary answer:
// null comes back and nothing is raised.
TEST_F(DBServicesTest, FindDBSessionGivesTheSessionOrNone) {
  SessionlessServices sessionless;
  TOXADatabaseConnection connection(oxa::test::newSession().release(), true);
  const std::shared_ptr<IOxaDBServices> clone = services->CloneConnection();
  // The clone comes back as the general interface, so a cast is needed to reach its session. The
  // ASSERT below makes sure that the session differs from the source's, without which the clone
  // case could not tell the two apart.
  auto* cloneServices = dynamic_cast<IOxaOracleDOADBServices*>(clone.get());
  ASSERT_NE(cloneServices, nullptr);
  ASSERT_NE(cloneServices->GetSession(), services->GetSession());
  const struct {
    const char* what;
    IOxaDBServices* services;
    Session* session;
  } cases[] = {
      {"the services' own", services.get(), services->GetSession()},
      {"a connection of the derived kind", &connection, connection.GetSession()},
      {"a clone: its own, not its source's", clone.get(), cloneServices->GetSession()},
      {"no services", nullptr, nullptr},
      {"services of another kind", &sessionless, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session* found = nullptr;
    EXPECT_NO_THROW(found = FindDBSession(c.services));
    EXPECT_EQ(found, c.session);
  }
}

TEST_F(DBServicesTest, SessionFactsSequencesAndRoles) {
  EXPECT_EQ(services->GetSessionID(), services->GetSession()->sessionId());
  const QString seq = uniqueName(QStringLiteral("seq"));
  adminExec(QStringLiteral("create sequence %1 start 41").arg(seq));
  // The sequence starts at 41, so the first call gives 41 and the second 42. The second one asks
  // in upper case and must reach the same sequence.
  EXPECT_EQ(services->GetNextSequenceValue(seq), 41);
  EXPECT_EQ(services->GetNextSequenceValue(seq.toUpper()), 42) << "names are folded like unquoted identifiers";
  EXPECT_THROW(services->GetNextSequenceValue(QStringLiteral("no_such_sequence_anywhere")), Exception);
  // A name with more SQL behind it must be refused as a whole. The count that follows shows that
  // the table is still there, and also that the session can be used after both errors.
  EXPECT_THROW(services->GetNextSequenceValue(seq + QStringLiteral("; drop table ") + table), Exception);
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from %1").arg(table), -1), 0)
      << "the table survived";
  services->Commit();  // the open transaction holds the sequence
  adminExec(QStringLiteral("drop sequence %1").arg(seq));

  // The quotes are part of the role name and must not end the text literal in the query. If they
  // did, the condition after "or" would be true and the role would seem enabled.
  EXPECT_FALSE(services->IsRoleEnabled(QStringLiteral("x') or ('1'='1")));
  EXPECT_TRUE(services->IsConnectionAlive());
  services->SetConnected(false);
  EXPECT_FALSE(services->IsConnectionAlive());
  services->SetConnected(true);
  EXPECT_TRUE(services->IsConnectionAlive());
}

TEST_F(DBServicesTest, CloneCopiesLogonSchemaAndRoles) {
  const QString user = uniqueName(QStringLiteral("u"));
  const QString role = uniqueName(QStringLiteral("r"));
  const QString schema = uniqueName(QStringLiteral("s"));
  // The user is made with noinherit, so the grants to the role have no effect until the session
  // takes the role on. Reading bare_her without its schema then works only where both the role and
  // the current schema are set.
  adminExec(
      QStringLiteral("create role %1 login noinherit password 'pw'; create role %2; grant %2 to %1; "
                     "create schema %3; create table %3.bare_her (x integer); insert into %3.bare_her values (3); "
                     "grant usage on schema %3 to %2; grant select on %3.bare_her to %2")
          .arg(user, role, schema));
  {
    // The inner block ends both the source's and the clone's sessions before the clean-up below
    // drops the objects they have used.
    auto source = CreateDBServices(oxa::test::newSessionAs(user, QStringLiteral("pw")).release(), true);
    source->GetSession()->setRoles(role);
    source->SetCurrentSchema(schema);
    auto clone = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(source->CloneConnection());
    ASSERT_TRUE(clone);
    // Different session IDs show that the clone has a connection of its own and does not share the
    // source's.
    EXPECT_NE(clone->GetSessionID(), source->GetSessionID());
    EXPECT_EQ(clone->GetLogonUsername(), user);
    EXPECT_EQ(clone->GetCurrentSchema(), schema.toUpper());
    EXPECT_TRUE(clone->IsRoleEnabled(role));
    EXPECT_EQ(clone->GetEnabledRoles(), role.toUpper());
    // This one query proves the copying on the server: the bare table name needs the schema and
    // the read needs the role. The checks above could pass on values that were merely remembered.
    EXPECT_EQ(clone->SelectInteger(QStringLiteral("select x from bare_her"), 0), 3);
  }
  // The order matters. PostgreSQL refuses to drop a role that still owns objects or holds
  // privileges, so the schema goes first, then what is left to the two roles, and the roles last.
  adminExec(QStringLiteral("drop schema %3 cascade; drop owned by %1, %2 cascade; drop role %1; drop role %2")
                .arg(user, role, schema));
}

TEST(LogonStringTest, ParsesUserPasswordAtDatabase) {
  struct Case {
    QString value;
    bool ok;
    QString user, password, database;
  };
  // The cases fix how the text is split: the user ends at the first "/" and the database begins
  // after the last "@". In "ola/a/b@@demo" that leaves "a/b@" as the password. "ola/@" is accepted
  // with empty parts, while a missing "@", or a "/" that only comes after it, is refused.
  const QList<Case> cases = {
      {QStringLiteral("ola/hemmelig@demo"), true, QStringLiteral("ola"), QStringLiteral("hemmelig"),
       QStringLiteral("demo")},
      // A password with "@" and "/" in it.
      {QStringLiteral("ola/pass@word@demo"), true, QStringLiteral("ola"), QStringLiteral("pass@word"),
       QStringLiteral("demo")},
      {QStringLiteral("ola/a/b@@demo"), true, QStringLiteral("ola"), QStringLiteral("a/b@"), QStringLiteral("demo")},
      {QStringLiteral("ola/@"), true, QStringLiteral("ola"), QString(), QString()},
      {QStringLiteral("ola/hemmelig"), false, {}, {}, {}},
      {QStringLiteral("ola@demo/x"), false, {}, {}, {}},
      {QString(), false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    // The outputs start with a known word, so a refused text can be seen to leave the user name as
    // it was.
    QString u = QStringLiteral("keep"), p = u, d = u;
    EXPECT_EQ(ParseLogonString(c.value, &u, &p, &d), c.ok);
    if (c.ok) {
      EXPECT_EQ(u, c.user);
      EXPECT_EQ(p, c.password);
      EXPECT_EQ(d, c.database);
    } else {
      EXPECT_EQ(u, QStringLiteral("keep"));
    }
  }
  // The way back from parts to text needs no connection; the session only carries the three logon
  // values.
  Session s;
  s.setLogonUsername(QStringLiteral("ola"));
  s.setLogonPassword(QStringLiteral("pw"));
  s.setLogonDatabase(QStringLiteral("demo"));
  EXPECT_EQ(GetLogonString(&s), QStringLiteral("ola/pw@demo"));
}

}  // namespace

namespace {

// The services show the change-password dialog for their own session's user; the new password
// holds for the next logon and the services' session goes on.
TEST(DBServicesPasswordTest, TheChangePasswordDialogChangesThePasswordOfTheServicesUser) {
  const QString role = oxa::test::uniqueName(QStringLiteral("u_pw"));
  oxa::test::adminExec(QStringLiteral("create role %1 login password 'old-Pw1'").arg(role));
  // The test keeps this session and lends it to the services, hence get() and the false flag. It
  // must outlive the services, which the order of the two resets at the end sees to.
  auto session = oxa::test::newSessionAs(role, QStringLiteral("old-Pw1"));
  auto services = CreateDBServices(session.get(), false);
  int shown = 0;
  // The responder acts in the user's place when the dialog is shown. It finds the fields by object
  // name, so renaming a field in the dialog breaks this test.
  SetDialogResponder([&](QDialog& dialog) {
    ++shown;
    dialog.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QStringLiteral("old-Pw1"));
    dialog.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("new-Pw2"));
    dialog.findChild<QLineEdit*>(QStringLiteral("verification"))->setText(QStringLiteral("new-Pw2"));
    // Clicking the real button runs the dialog's own handling of OK, with its checks of the three
    // fields, instead of closing it from outside.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  services->ShowChangePasswordDialog();
  // The responder refers to the local counter and must be gone before that goes out of scope.
  SetDialogResponder({});
  EXPECT_EQ(shown, 1);
  // Only a new logon can show which password holds, since a session that is already open is not
  // asked again. The old password must fail as well, or the change has not replaced it.
  EXPECT_NO_THROW(oxa::test::newSessionAs(role, QStringLiteral("new-Pw2")));
  EXPECT_THROW(oxa::test::newSessionAs(role, QStringLiteral("old-Pw1")), db::DbError);
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select 7"), 0), 7);
  services.reset();
  session.reset();
  oxa::test::adminExec(QStringLiteral("drop role %1").arg(role));
}

}  // namespace
