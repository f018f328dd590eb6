// The Oracle built-ins the program's SQL uses as they are: dual, sys_context, session_roles,
// enabling several roles at once, the current schema and picture columns.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

TEST(CompatTest, DualHasOneRow) {
  auto s = registrator();
  auto q = run(*s, QStringLiteral("select * from dual"));
  ASSERT_EQ(q->rowCount(), 1);
  EXPECT_EQ(q->fieldName(0), QStringLiteral("DUMMY"));
  EXPECT_EQ(q->fieldAsString(0), QStringLiteral("X"));
}

// The session id is the one other sessions see in pg_stat_activity and in pg_blocking_pids.
TEST(CompatTest, SessionIdIsTheServerProcess) {
  auto s = registrator();
  auto other = administrator();
  const qint64 id = value(*s, QStringLiteral("select sys_context('userenv', 'sessionid') from dual")).toLongLong();
  EXPECT_EQ(id, s->sessionId());
  EXPECT_EQ(count(*other, QStringLiteral("pg_stat_activity where pid = :id and usename = 'registrator'"),
                  {{QStringLiteral("id"), DataType::Integer, id}}),
            1);
  EXPECT_NE(value(*other, QStringLiteral("select sys_context('USERENV', 'SESSIONID') from dual")).toLongLong(), id);
}

TEST(CompatTest, CurrentSchemaFollowsTheSession) {
  auto s = registrator();
  const QString sql = QStringLiteral("select sys_context('userenv', 'current_schema') from dual");
  // Oracle's default: the logon user.
  EXPECT_EQ(value(*s, sql).toString(), QStringLiteral("REGISTRATOR"));
  s->setCurrentSchema(QStringLiteral("OXA_METADATA"));
  EXPECT_EQ(value(*s, sql).toString(), QStringLiteral("OXA_METADATA"));
  // unqualified names resolve there first, and the built-ins stay reachable
  EXPECT_GT(count(*s, QStringLiteral("skjema__tabell")), 0);
  EXPECT_EQ(count(*s, QStringLiteral("dual")), 1);

  // the database's own routine does the same
  EXPECT_EQ(value(*s, QStringLiteral("select compat.set_current_schema(:s)"),
                  {{QStringLiteral("s"), DataType::Text, QStringLiteral("lister")}})
                .toString(),
            QStringLiteral("LISTER"));
  EXPECT_EQ(value(*s, sql).toString(), QStringLiteral("LISTER"));

  // back to the user's own, as a clone is told the current schema its source reported
  EXPECT_EQ(value(*s, QStringLiteral("select compat.set_current_schema(:s)"),
                  {{QStringLiteral("s"), DataType::Text, QStringLiteral("REGISTRATOR")}})
                .toString(),
            QStringLiteral("REGISTRATOR"));
  EXPECT_EQ(count(*s, QStringLiteral("dual")), 1);
}

TEST(CompatTest, SessionUserIsTheLogonInUpperCase) {
  auto s = administrator();
  EXPECT_EQ(value(*s, QStringLiteral("select sys_context('userenv', 'session_user') from dual")).toString(),
            QStringLiteral("ADMINISTRATOR"));
  // it stays the logon user while roles are enabled
  s->setRoles(QStringLiteral("OXA_ADMIN, OXA_FOTO"));
  EXPECT_EQ(value(*s, QStringLiteral("select sys_context('userenv', 'session_user') from dual")).toString(),
            QStringLiteral("ADMINISTRATOR"));
}

// Names of schemas and parameters are data: whatever they hold, they change nothing and name
// nothing but themselves.
TEST(CompatTest, NamesGivenAsTextAreData) {
  auto s = registrator();
  const QStringList schemas = {
      QStringLiteral("lister; set role administrator"),
      QStringLiteral("x', 'y"),
      QStringLiteral("\"oxa_metadata\", public; --"),
      QStringLiteral("pg_catalog) --"),
  };
  for (const QString& schema : schemas) {
    SCOPED_TRACE(schema.toStdString());
    const DbError e = errorOf(*s, QStringLiteral("select compat.set_current_schema(:s)"),
                              {{QStringLiteral("s"), DataType::Text, schema}});
    EXPECT_EQ(e.sqlState(), QStringLiteral("3F000")) << e.message().toStdString();
  }
  EXPECT_EQ(value(*s, QStringLiteral("select current_user")).toString(), QStringLiteral("registrator"));

  const QStringList parameters = {QStringLiteral("sessionid'); drop table x; --"), QStringLiteral("password")};
  for (const QString& p : parameters) {
    SCOPED_TRACE(p.toStdString());
    EXPECT_EQ(errorOf(*s, QStringLiteral("select sys_context('userenv', :p) from dual"),
                      {{QStringLiteral("p"), DataType::Text, p}})
                  .sqlState(),
              QStringLiteral("22023"));
  }
}

// Role lists as Oracle writes them after "set role".
TEST(CompatTest, SetRolesEnablesExactlyTheListedRoles) {
  struct Case {
    const char* list;
    QStringList enabled;  // session_roles afterwards
  };
  const Case cases[] = {
      {"OXA_FOTO", {QStringLiteral("OXA_FOTO")}},
      {"oxa_foto, OXA_KUNST", {QStringLiteral("OXA_FOTO"), QStringLiteral("OXA_KUNST")}},
      {"  \"oxa_arkiv\" ,oxa_eks ", {QStringLiteral("OXA_ARKIV"), QStringLiteral("OXA_EKS")}},
      {"oxa_kunst, oxa_foto, oxa_kunst", {QStringLiteral("OXA_FOTO"), QStringLiteral("OXA_KUNST")}},
      {"NONE", {}},
      {"", {}},
      // oxa_admin holds oxa_bruker: nested roles are enabled roles too
      {"oxa_admin", {QStringLiteral("OXA_ADMIN"), QStringLiteral("OXA_BRUKER")}},
      {"ALL",
       {QStringLiteral("DEVELOPER"), QStringLiteral("OXA_ADMIN"), QStringLiteral("OXA_ARKIV"),
        QStringLiteral("OXA_BILDEOPPLASTING"), QStringLiteral("OXA_BRUKER"), QStringLiteral("OXA_BYGD"),
        QStringLiteral("OXA_EKS"), QStringLiteral("OXA_ETNO"), QStringLiteral("OXA_FOTO"), QStringLiteral("OXA_KIRKE"),
        QStringLiteral("OXA_KUNST"), QStringLiteral("OXA_ODONTOLOGI"), QStringLiteral("OXA_TEKSTIL")}},
  };
  auto s = administrator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    run(*s, QStringLiteral("select compat.set_roles(:r)"),
        {{QStringLiteral("r"), DataType::Text, QString::fromUtf8(c.list)}});
    EXPECT_EQ(column(*s, QStringLiteral("select role from session_roles order by role")), c.enabled);
    // what the role package reports is a list set_roles takes back to the same roles
    const QString again = value(*s, QStringLiteral("select oxa_role_admin.get_enabled_roles() from dual")).toString();
    auto other = administrator();
    run(*other, QStringLiteral("select compat.set_roles(:r)"), {{QStringLiteral("r"), DataType::Text, again}});
    EXPECT_EQ(column(*other, QStringLiteral("select role from session_roles order by role")), c.enabled);
  }
}

TEST(CompatTest, SetRolesRefusesRolesNotGrantedAndBadLists) {
  struct Case {
    const char* list;
    const char* sqlState;
  };
  const Case cases[] = {
      {"oxa_admin", "42501"},            // exists, not granted to the registrar
      {"oxa_foto, developer", "42501"},  // one of them not granted
      {"postgres", "42501"},             // a user, not a role to enable
      {"pg_read_all_data", "42501"},
      {"no_such_role", "42704"},
      {"oxa_foto; set role postgres", "42601"},
      {"oxa_foto' or 'x'='x", "42601"},
      {"oxa_foto,", "42601"},
      {"\"oxa_foto", "42601"},
      {"oxa_foto identified by secret", "42601"},
  };
  auto s = registrator();
  run(*s, QStringLiteral("select compat.set_roles('oxa_foto')"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const DbError e = errorOf(*s, QStringLiteral("select compat.set_roles(:r)"),
                              {{QStringLiteral("r"), DataType::Text, QString::fromUtf8(c.list)}});
    EXPECT_EQ(e.sqlState(), QString::fromLatin1(c.sqlState)) << e.message().toStdString();
    // a refused list leaves the enabled roles as they were
    EXPECT_EQ(column(*s, QStringLiteral("select role from session_roles")), QStringList{QStringLiteral("OXA_FOTO")});
  }
}

// Users hold their roles without their rights until they enable them.
TEST(CompatTest, EnablingARoleMakesATableReadable) {
  auto s = registrator();
  const QString sql = QStringLiteral("select count(*) from kunst.verk");
  EXPECT_EQ(errorOf(*s, sql).sqlState(), QStringLiteral("42501"));
  run(*s, QStringLiteral("select compat.set_roles('oxa_foto')"));
  EXPECT_EQ(errorOf(*s, sql).sqlState(), QStringLiteral("42501"));
  run(*s, QStringLiteral("select compat.set_roles('oxa_foto, oxa_kunst')"));
  EXPECT_GT(value(*s, sql).toLongLong(), 0);
  EXPECT_GT(count(*s, QStringLiteral("foto.teknikk")), 0);
  run(*s, QStringLiteral("select compat.set_roles('none')"));
  EXPECT_EQ(errorOf(*s, sql).sqlState(), QStringLiteral("42501"));
}

TEST(CompatTest, PictureColumnsAnswerTheirMethods) {
  auto s = registrator();
  s->setRoles(QStringLiteral("OXA_EKS"));
  auto q = run(*s, QStringLiteral("select t.ting_id, getcontent(t.bilde) lobcolumn, (t.bilde).getbfile b, "
                                  "getwidth(t.bilde) w, getheight(t.bilde) h, getmimetype(t.bilde) m "
                                  "from eks.ting t where t.bilde is not null order by t.ting_id"));
  ASSERT_GT(q->rowCount(), 0);
  for (; !q->eof(); q->next()) {
    const QByteArray content = q->fieldAsBytes(q->fieldIndex(QStringLiteral("LOBCOLUMN")));
    EXPECT_TRUE(content.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(q->fieldAsBytes(q->fieldIndex(QStringLiteral("B"))), content);
    // the properties are those of the picture's own header
    const auto be32 = [&](int at) {
      return (uchar(content[at]) << 24) | (uchar(content[at + 1]) << 16) | (uchar(content[at + 2]) << 8) |
             uchar(content[at + 3]);
    };
    EXPECT_EQ(q->fieldAsInteger(q->fieldIndex(QStringLiteral("W"))), be32(16));
    EXPECT_EQ(q->fieldAsInteger(q->fieldIndex(QStringLiteral("H"))), be32(20));
    EXPECT_EQ(q->fieldAsString(q->fieldIndex(QStringLiteral("M"))), QStringLiteral("image/png"));
  }
}

// Oracle Text's Contains for full-text fields, as the search writes it.
TEST(CompatTest, ContainsFindsWords) {
  const QString text = QStringLiteral("Teksten er skriven med gotisk skrift og er godt bevart.");
  struct Case {
    const char* words;
    bool hit;
  };
  const Case cases[] = {
      {"gotisk", true},
      {"GOTISK", true},
      {"gotisk AND skrift", true},
      {"gotisk & latinsk", false},
      {"latinsk OR gotisk", true},
      {"latinsk | gotisk", true},
      {"gotisk NOT skrift", false},
      {"gotisk ~latinsk", true},
      {"\"gotisk skrift\"", true},
      {"\"skrift gotisk\"", false},
      {"latinsk", false},
      {"'); drop table x; --", false},
  };
  auto s = registrator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(value(*s, QStringLiteral("select Contains(:t, :w) from dual"),
                    {{QStringLiteral("t"), DataType::Clob, text},
                     {QStringLiteral("w"), DataType::Text, QString::fromUtf8(c.words)}})
                  .toInt(),
              c.hit ? 100 : 0);
  }
  EXPECT_EQ(value(*s, QStringLiteral("select Contains(null, 'x') from dual")).toInt(), 0);
  // on a full-text field, in the search's own words
  s->setRoles(QStringLiteral("OXA_ARKIV"));
  EXPECT_EQ(count(*s, QStringLiteral("ARKIV.DOKUMENT DOKUMENT WHERE Contains(DOKUMENT.INNHALD,'gotisk')>0")),
            count(*s, QStringLiteral("ARKIV.DOKUMENT DOKUMENT WHERE DOKUMENT.INNHALD ilike '%gotisk%'")));
}

// A routine that runs with its owner's rights must not find objects a caller made in the caller's
// temporary schema first: each one pins a search path that names pg_temp, and names it last.
TEST(CompatTest, DefinerRoutinesSearchTheTemporarySchemaLast) {
  auto s = administrator();
  const QStringList unpinned = column(
      *s, QStringLiteral(
              "select p.oid::regprocedure::text from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
              "where p.prosecdef and n.nspname not in ('pg_catalog', 'information_schema') "
              // an extension's routines are the extension's to mend (orafce's alerts)
              "and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = p.oid "
              "                and d.deptype = 'e') "
              "and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c "
              "                where c ~ '^search_path=' and c ~ ', ?pg_temp$') "
              "order by 1"));
  EXPECT_TRUE(unpinned.isEmpty()) << unpinned.join(QLatin1Char('\n')).toStdString();
  // The check itself finds a routine that leaves the temporary schema first.
  run(*s, QStringLiteral("create function pg_temp.probe() returns int language sql security definer "
                         "set search_path = pg_catalog as 'select 1'"));
  EXPECT_EQ(count(*s, QStringLiteral("pg_proc p where p.proname = 'probe' and p.prosecdef "
                                     "and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c "
                                     "where c ~ '^search_path=' and c ~ ', ?pg_temp$')")),
            1);
}
