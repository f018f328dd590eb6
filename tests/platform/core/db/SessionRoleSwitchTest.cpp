// A role switch is a setting of the session: what it writes on the server (the session's role set,
// made the first time several roles are enabled) is committed at once and on its own. It leaves no
// transaction open and no lock behind, and a change of the user's that is pending when it comes is
// neither committed by it nor joined by it. A switch that fails changes nothing and says so.
#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::exec;
using oxa::test::adminValue;
using oxa::test::selectInt;
using oxa::test::uniqueName;

namespace {

// A login of its own (NOINHERIT, as the program's users are) with two roles: one may read the
// test's table, the other may write it. Enabling both takes a role set.
class SessionRoleSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user = uniqueName(QStringLiteral("rs_u"));
    reader = uniqueName(QStringLiteral("rs_les"));
    writer = uniqueName(QStringLiteral("rs_skriv"));
    table = uniqueName(QStringLiteral("t_rs"));
    adminExec(QStringLiteral("create table %4 (id integer primary key); "
                             "create role %1 login noinherit password 'pw'; create role %2; create role %3; "
                             "grant %2, %3 to %1; grant select on %4 to %2; grant insert on %4 to %3")
                  .arg(user, reader, writer, table));
  }
  void TearDown() override {
    adminExec(QStringLiteral("drop table if exists %4; drop owned by %1, %2, %3 cascade; "
                             "drop role %1; drop role %2; drop role %3")
                  .arg(user, reader, writer, table));
  }

  // What the server says of the session, asked from a connection of its own.
  static QString state(const Session& s) {
    return adminValue(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(s.sessionId()));
  }
  static int locks(const Session& s, const QString& condition = QStringLiteral("true")) {
    return adminValue(QStringLiteral("select count(*) from pg_locks where pid = %1 and (%2)")
                          .arg(s.sessionId())
                          .arg(condition))
        .toInt();
  }
  // The role set of the session as the rest of the cluster sees it (committed): its roles.
  static QString committedRoleSet(const Session& s) {
    return adminValue(
        QStringLiteral("select string_agg(r.rolname, ',' order by r.rolname) from pg_auth_members m "
                       "join pg_roles r on r.oid = m.roleid join pg_roles st on st.oid = m.member "
                       "join pg_stat_activity a on st.rolname = compat.role_set_name(a.pid, a.backend_start) "
                       "where a.pid = %1")
            .arg(s.sessionId()));
  }
  QString both() const { return reader.toUpper() + QStringLiteral(", ") + writer.toUpper(); }

  QString user, reader, writer, table;
};

TEST_F(SessionRoleSwitchTest, ASwitchToANewRoleSetCommitsItAndLeavesTheSessionIdle) {
  auto s = oxa::test::newSessionAs(user, QStringLiteral("pw"));
  ASSERT_TRUE(committedRoleSet(*s).isEmpty()) << "a fresh session has no role set";
  s->setRoles(both());
  EXPECT_FALSE(s->transactionBlockOpen()) << "the session's transaction status is idle";
  EXPECT_EQ(state(*s), QStringLiteral("idle"));
  EXPECT_EQ(locks(*s), 0) << "nothing of the switch is held";
  EXPECT_EQ(committedRoleSet(*s), reader + u',' + writer) << "the set is committed, seen from elsewhere";
  EXPECT_EQ(s->enabledRoles(), (QStringList{reader.toUpper(), writer.toUpper()}));
  exec(*s, QStringLiteral("insert into %1 values (1)").arg(table));
  EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1) << "both roles are in force";
  s->commit();

  // Back to one role and to the set again: the set stands, the switch only reads.
  s->setRoles(reader.toUpper());
  EXPECT_EQ(s->enabledRoles(), QStringList{reader.toUpper()});
  s->setRoles(both());
  EXPECT_FALSE(s->transactionBlockOpen());
  EXPECT_EQ(locks(*s), 0);
  EXPECT_EQ(s->enabledRoles(), (QStringList{reader.toUpper(), writer.toUpper()}));
}

// While a change of the user's is pending, the switch's set is made apart and committed at once;
// the change stays pending, uncommitted, and is the session's to commit or roll back.
TEST_F(SessionRoleSwitchTest, ASwitchWhileAChangeIsPendingNeitherCommitsNorJoinsIt) {
  for (const bool commitAfter : {false, true}) {
    SCOPED_TRACE(commitAfter ? "committed afterwards" : "rolled back afterwards");
    auto s = oxa::test::newSessionAs(user, QStringLiteral("pw"));
    s->setRoles(writer.toUpper());
    exec(*s, QStringLiteral("insert into %1 values (7)").arg(table));
    ASSERT_TRUE(s->inTransaction());
    s->setRoles(both());
    EXPECT_EQ(committedRoleSet(*s), reader + u',' + writer) << "the set is committed although the change is not";
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("0"))
        << "the change is not committed by the switch";
    EXPECT_TRUE(s->inTransaction()) << "the change is still pending";
    EXPECT_EQ(locks(*s, QStringLiteral("locktype in ('object', 'advisory') or (relation in ('pg_authid'::regclass, "
                                       "'pg_auth_members'::regclass, 'pg_shdescription'::regclass) "
                                       "and mode <> 'AccessShareLock')")),
              0)
        << "the transaction holds nothing of the role set but what reading it took";
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), 1)
        << "the new roles are in force in the change's transaction, which sees the change";
    if (commitAfter) s->commit();
    else s->rollback();
    EXPECT_FALSE(s->transactionBlockOpen());
    EXPECT_EQ(locks(*s), 0);
    EXPECT_EQ(s->enabledRoles(), (QStringList{reader.toUpper(), writer.toUpper()})) << "the roles outlive the end";
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from %1").arg(table)),
              commitAfter ? QStringLiteral("1") : QStringLiteral("0"));
    adminExec(QStringLiteral("delete from %1").arg(table));
  }
}

// A routine of the user's that made the session's role set inside the pending change: the set's
// rows are uncommitted there, so no other connection can write them; the switch joins them rather
// than wait for itself.
TEST_F(SessionRoleSwitchTest, ASwitchAfterTheUsersOwnRoleSetInTheChangeJoinsIt) {
  const QString extra = uniqueName(QStringLiteral("rs_ekstra"));
  adminExec(QStringLiteral("create role %1; grant %1 to %2").arg(extra, user));
  {
    auto s = oxa::test::newSessionAs(user, QStringLiteral("pw"));
    exec(*s, QStringLiteral("select compat.set_roles('%1, %2')").arg(reader, writer));
    ASSERT_TRUE(s->transactionBlockOpen()) << "the user's own switch made its set in a change";
    s->setRoles(both() + QStringLiteral(", ") + extra.toUpper());
    // In the order of their names.
    EXPECT_EQ(s->enabledRoles(), (QStringList{extra.toUpper(), reader.toUpper(), writer.toUpper()}));
    s->commit();
    EXPECT_FALSE(s->transactionBlockOpen());
    EXPECT_EQ(committedRoleSet(*s), QStringList({extra, reader, writer}).join(u','));
  }
  adminExec(QStringLiteral("drop owned by %1 cascade; drop role %1").arg(extra));
}

TEST_F(SessionRoleSwitchTest, AFailingSwitchLeavesTheRolesAsTheyWereAndSaysSo) {
  struct Case {
    const char* name;
    bool changePending;
  };
  for (const Case& c : {Case{"without a change", false}, Case{"with a change pending", true}}) {
    SCOPED_TRACE(c.name);
    auto s = oxa::test::newSessionAs(user, QStringLiteral("pw"));
    s->setRoles(both());
    if (c.changePending) exec(*s, QStringLiteral("insert into %1 values (3)").arg(table));
    try {
      s->setRoles(reader.toUpper() + QStringLiteral(", FINST_IKKJE_ROLLE"));
      FAIL() << "an unknown role is refused";
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlState(), QStringLiteral("42704")) << e.message().toStdString();
    }
    EXPECT_EQ(s->enabledRoles(), (QStringList{reader.toUpper(), writer.toUpper()}));
    EXPECT_EQ(committedRoleSet(*s), reader + u',' + writer);
    EXPECT_EQ(s->inTransaction(), c.changePending) << "a pending change is still there, nothing else is open";
    EXPECT_EQ(selectInt(*s, QStringLiteral("select count(*) from %1").arg(table)), c.changePending ? 1 : 0);
    s->rollback();
    EXPECT_FALSE(s->transactionBlockOpen());
    EXPECT_EQ(locks(*s), 0);
  }
}

}  // namespace
