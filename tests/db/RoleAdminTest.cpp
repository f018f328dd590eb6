// oxa_role_admin: the roles of the application and of a table, enabled as the program does at
// start-up, when a window opens a table, and when a session is cloned.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

QStringList sessionRoles(Session& s) {
  return column(s, QStringLiteral("select role from session_roles order by role"));
}

QString enabledRoles(Session& s) {
  return value(s, QStringLiteral("select oxa_role_admin.get_enabled_roles() from dual")).toString();
}

}  // namespace

TEST(RoleAdminTest, NothingIsEnabledAtLogon) {
  auto s = registrator();
  EXPECT_TRUE(sessionRoles(*s).isEmpty());
  EXPECT_TRUE(enabledRoles(*s).isEmpty());
}

// At start-up the program enables the application's roles; each user gets those of them he holds.
TEST(RoleAdminTest, ApplicationRolesFollowTheUser) {
  struct Case {
    std::unique_ptr<Session> (*logon)();
    QStringList expected;
  };
  const Case cases[] = {
      {&registrator, {QStringLiteral("OXA_BRUKER")}},
      {&administrator, {QStringLiteral("DEVELOPER"), QStringLiteral("OXA_ADMIN"), QStringLiteral("OXA_BRUKER")}},
  };
  for (const Case& c : cases) {
    auto s = c.logon();
    SCOPED_TRACE(s->logonUsername().toStdString());
    run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
    EXPECT_EQ(sessionRoles(*s), c.expected);
    // the SQL window's test for the developer role
    EXPECT_EQ(count(*s, QStringLiteral("session_roles where role = upper('developer')")),
              c.expected.contains(QStringLiteral("DEVELOPER")) ? 1 : 0);
  }
}

// A window that opens a table enables that table's roles, on top of what is enabled; the table's
// rows become readable.
TEST(RoleAdminTest, TableRolesAddToTheEnabledOnes) {
  struct Case {
    int tableId;
    const char* probe;  // a statement that needs the table's role
    const char* role;
  };
  const Case cases[] = {
      {105, "select count(*) from foto.fotokort where fotokort_id < 10", "OXA_FOTO"},
      {204, "select count(*) from kunst.verk", "OXA_KUNST"},
      {305, "select count(*) from arkiv.dokument", "OXA_ARKIV"},
      {12, "select count(*) from eks.ting", "OXA_EKS"},
  };
  auto s = registrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  QStringList expected{QStringLiteral("OXA_BRUKER")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tableId);
    const QString probe = QString::fromLatin1(c.probe);
    EXPECT_EQ(errorOf(*s, probe).sqlState(), QStringLiteral("42501")) << "readable before its role";
    run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(:id)"),
        {{QStringLiteral("id"), DataType::Integer, c.tableId}});
    EXPECT_GT(value(*s, probe).toLongLong(), 0);
    expected << QString::fromLatin1(c.role);
    expected.sort();
    EXPECT_EQ(sessionRoles(*s), expected);
  }
  // A table without roles of its own, or an unknown one, changes nothing.
  for (int id : {0, -5, 999999}) {
    run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(:id)"),
        {{QStringLiteral("id"), DataType::Integer, id}});
    EXPECT_EQ(sessionRoles(*s), expected);
  }
}

// Cloning a session reads get_enabled_roles and enables that text on the clone.
TEST(RoleAdminTest, EnabledRolesCarryOverToAClone) {
  auto s = administrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(105)"));
  const QString roles = enabledRoles(*s);
  ASSERT_FALSE(roles.isEmpty());
  EXPECT_EQ(roles.split(QStringLiteral(", ")).size(), 4) << roles.toStdString();

  auto clone = administrator();
  clone->setRoles(roles);
  EXPECT_EQ(sessionRoles(*clone), sessionRoles(*s));
  EXPECT_EQ(enabledRoles(*clone), roles);
  EXPECT_GT(count(*clone, QStringLiteral("foto.teknikk")), 0);
}

// A role revoked from a user can no longer be enabled, and no set of roles his ended sessions
// enabled keeps it for him.
TEST(RoleAdminTest, RevokedRoleLeavesTheUsersRoleSets) {
  const QString user = uniqueName(QStringLiteral("bruker"));
  adminExec(QStringLiteral("create role %1 login noinherit password 'pw'; grant oxa_foto, oxa_kunst to %1; "
                           "grant connect on database %2 to %1; alter role %1 set search_path = \"$user\", %3")
                .arg(user, databaseName(), QStringLiteral("compat, oxa_metadata, lister, public")));
  const QString sets =
      QStringLiteral(
          "pg_auth_members m join pg_roles r on r.oid = m.roleid "
          "where m.member = (select oid from pg_roles where rolname = '%1') and r.rolname like 'oxa\\_rollesett\\_%'")
          .arg(user);
  int first = -1;
  {
    auto s = newSessionAs(user, QStringLiteral("pw"));
    first = s->sessionId();
    run(*s, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
    s->commit();
    EXPECT_GT(count(*s, QStringLiteral("kunst.verk")), 0);
    EXPECT_EQ(count(*s, sets), 1);
  }
  auto admin = newSession();
  // A fresh transaction for every look: the server shows other sessions as they were when the
  // asking transaction began.
  ASSERT_TRUE(waitUntil(
      [&] {
        const bool gone = count(*admin, QStringLiteral("pg_stat_activity where pid = %1").arg(first)) == 0;
        admin->commit();
        return gone;
      },
      10000));
  adminExec(QStringLiteral("revoke oxa_kunst from %1").arg(user));
  {
    auto s = newSessionAs(user, QStringLiteral("pw"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')")).sqlState(),
              QStringLiteral("42501"));
    // Ended sessions' sets go when a session next enables roles; another session of the same
    // database that is dropping them too may hold them until its transaction ends.
    EXPECT_TRUE(waitUntil(
        [&] {
          // As the program enables roles: a routine that writes, run as one.
          s->setRoles(QStringLiteral("oxa_foto"));
          return count(*s, sets) == 0;
        },
        15000));
    EXPECT_EQ(errorOf(*s, QStringLiteral("select count(*) from kunst.verk")).sqlState(), QStringLiteral("42501"));
  }
  admin.reset();
  adminExec(QStringLiteral("drop owned by %1; drop role %1").arg(user));
}

// Sessions of one user enable the same roles at the same time, each inside an open transaction:
// none waits for another.
TEST(RoleAdminTest, SessionsDoNotWaitForEachOther) {
  auto a = administrator();
  auto b = administrator();
  // a wait would fail the statement instead of hanging the test
  run(*a, QStringLiteral("set statement_timeout = '10s'"));
  run(*b, QStringLiteral("set statement_timeout = '10s'"));
  run(*a, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
  run(*b, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
  run(*b, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(305)"));
  run(*a, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(305)"));
  EXPECT_EQ(count(*a, QStringLiteral("session_roles")), 3);
  EXPECT_EQ(count(*b, QStringLiteral("session_roles")), 3);
  EXPECT_NE(value(*a, QStringLiteral("select current_user")), value(*b, QStringLiteral("select current_user")));
}

// A session keeps its transaction open for long; the sessions it sees as ended must be those that
// have ended by now, not those missing when its transaction began. Otherwise it drops the role set
// of a session that logged on since, and that session loses its rights in mid-work.
TEST(RoleAdminTest, ASessionLoggedOnLaterKeepsItsRoleSet) {
  auto old = administrator();
  EXPECT_GT(count(*old, QStringLiteral("pg_stat_activity")), 0);
  auto later = administrator();
  run(*later, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
  later->commit();
  const QString set = value(*later, QStringLiteral("select current_user")).toString();
  ASSERT_TRUE(set.startsWith(QStringLiteral("oxa_rollesett_")));

  run(*old, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
  old->commit();

  EXPECT_EQ(count(*later, QStringLiteral("pg_roles where rolname = '%1'").arg(set)), 1);
  EXPECT_GT(count(*later, QStringLiteral("kunst.verk")), 0);
}

// A window asks whether its table's roles are on before it switches roles; asking again for the
// roles that are on switches nothing (the session's role set is not written again).
TEST(RoleAdminTest, RolesAlreadyEnabledAreKnownAndNotSwitchedAgain) {
  auto s = registrator();
  const auto enabledFor = [&](int tableId) {
    return value(*s, QStringLiteral("select oxa_role_admin.meta_table_roles_enabled(%1)::int from dual").arg(tableId))
        .toInt();
  };
  EXPECT_EQ(enabledFor(105), 0);
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(105)"));
  s->commit();
  EXPECT_EQ(enabledFor(105), 1);
  EXPECT_EQ(enabledFor(204), 0) << "the art works' role is not on";
  EXPECT_EQ(enabledFor(-12345), 1) << "a table without roles needs none";

  // The row version of the session's role set's description, which every switch to the set
  // writes.
  const auto setRow = [&] {
    auto admin = oxa::test::newSession();
    return value(*admin,
                 QStringLiteral("select d.xmin::text from pg_shdescription d join pg_authid a on a.oid = d.objoid "
                                "where d.classoid = 'pg_authid'::regclass and a.rolname = "
                                "compat.role_set_name(%1, (select backend_start from pg_stat_activity where pid = %1))")
                     .arg(s->sessionId()))
        .toString();
  };
  const QString before = setRow();
  ASSERT_FALSE(before.isEmpty());
  const QString roles = enabledRoles(*s);
  run(*s, QStringLiteral("select compat.set_roles(:r)"), {{QStringLiteral("r"), DataType::Text, roles}});
  s->commit();
  EXPECT_EQ(setRow(), before);
  EXPECT_EQ(enabledRoles(*s), roles);
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(105)"));
  s->commit();
  EXPECT_EQ(setRow(), before);
  // Other roles are switched as ever.
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(204)"));
  s->commit();
  EXPECT_NE(setRow(), before);
  EXPECT_EQ(enabledFor(204), 1);
}
