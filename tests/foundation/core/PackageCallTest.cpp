/*
 * Runs TPackageCall against routines in a schema that every test gets for itself and that is
 * dropped afterwards. Each call is built by chaining its parameters and result type, then sent by
 * execute, and only after that are result, value or rows read. The admin helpers work outside the
 * tested session, so they build the schema and also show what that session has really committed.
 * One test stops before execute, since bad names have to be refused while the call is being built.
 */
#include "DbTestSupport.h"
#include "L1PackageCall.h"
#include "OXA_Basis.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <gtest/gtest.h>

using namespace oxa;
using oxa::db::DataType;
using oxa::db::DbError;
using oxa::test::adminExec;
using oxa::test::uniqueName;

namespace {

// A package of the server's shape: a schema with a function of OUT parameters (its result one of
// them), a plain function, a procedure with OUT and IN OUT parameters and a table function.
class PackageCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adminExec(QStringLiteral(R"(create schema %1;
      create table %1.logg (v text);
      create function %1.finn(p_navn varchar, p_fra numeric default 1, out function_result numeric, out v_antall numeric)
        language sql as $$ select length(p_navn) + p_fra, 2::numeric $$;
      create function %1.dobbel(p_tall numeric) returns numeric language sql as $$ select p_tall * 2 $$;
      create procedure %1.skriv(p_tekst varchar, out p_lengde numeric, inout p_teller numeric)
        language plpgsql as $$ begin insert into %1.logg values (p_tekst); p_lengde := length(p_tekst);
                                     p_teller := p_teller + 1; end $$;
      create function %1.rader(p_n integer) returns table (nr integer, navn text)
        language sql as $$ select g, 'rad ' || g from generate_series(1, p_n) g $$;
      create procedure %1.feil() language plpgsql as $$ begin raise exception 'pakken sa nei'; end $$;)")
                  .arg(m_schema));
  }
  // Runs while m_session is still open, because members are destroyed after TearDown. A
  // transaction left open on logg would make this drop wait for its lock.
  void TearDown() override { adminExec(QStringLiteral("drop schema %1 cascade").arg(m_schema)); }

  const QString m_schema = uniqueName(QStringLiteral("t_pakke"));
  std::unique_ptr<db::Session> m_session = oxa::test::newSession();
};

TEST_F(PackageCallTest, FunctionAnswersItsResultAndOutParameters) {
  // The routine was created in lower case, so this also checks that an owner prefix and upper-case
  // names still find it.
  TPackageCall call(m_session.get(), QStringLiteral("OWNER.") + m_schema.toUpper(), QStringLiteral("FINN"));
  // P_FRA is left out, so the server's default of 1 applies: length('abc') is 3, and 3 + 1 gives
  // the 4 expected below.
  call.in(QStringLiteral("P_NAVN"), QStringLiteral("abc"), DataType::Text)
      .out(QStringLiteral("V_ANTALL"), DataType::Integer)
      .returns(DataType::Integer)
      .execute();
  EXPECT_EQ(call.result().toInt(), 4) << call.sql().toStdString();
  EXPECT_EQ(call.value(QStringLiteral("V_ANTALL")).toInt(), 2);

  TPackageCall plain(m_session.get(), m_schema, QStringLiteral("dobbel"));
  // The argument is given by position, without a name: 21 * 2 = 42.
  plain.arg(21, DataType::Integer).returns(DataType::Integer).readOnly().execute();
  EXPECT_EQ(plain.result().toInt(), 42);
  EXPECT_FALSE(m_session->inTransaction()) << "a read-only call opened a transaction";
}

TEST_F(PackageCallTest, ProcedureWritesInTheSessionsTransactionAndFillsOutAndInOut) {
  TPackageCall call(m_session.get(), m_schema, QStringLiteral("skriv"));
  call.in(QStringLiteral("p_tekst"), QStringLiteral("hei's; drop table x"), DataType::Text)
      .out(QStringLiteral("p_lengde"), DataType::Integer)
      .inOut(QStringLiteral("p_teller"), 41, DataType::Integer)
      .execute();
  // All 19 characters count, the quote and semicolon included, so the text arrived as a value and
  // not as SQL.
  EXPECT_EQ(call.value(QStringLiteral("p_lengde")).toInt(), 19);
  EXPECT_EQ(call.value(QStringLiteral("p_teller")).toInt(), 42);
  // No returns was asked for, so the result stays null although the OUT values are filled.
  EXPECT_TRUE(call.result().isNull());
  // Not committed: another session does not see the row until the caller commits.
  EXPECT_EQ(oxa::test::adminValue(QStringLiteral("select count(*) from %1.logg").arg(m_schema)), u"0");
  m_session->commit();
  EXPECT_EQ(oxa::test::adminValue(QStringLiteral("select v from %1.logg").arg(m_schema)), u"hei's; drop table x");
}

TEST_F(PackageCallTest, TableFunctionRowsCanBeWalked) {
  TPackageCall call(m_session.get(), m_schema, QStringLiteral("rader"));
  call.in(QStringLiteral("p_n"), 3, DataType::Integer).returns(DataType::Unknown).readOnly().execute();
  QStringList names;
  // The walk needs no call to first: the query already stands on the first row after execute.
  for (db::Query& q = call.rows(); !q.eof(); q.next()) names << q.fieldAsString(QStringLiteral("NAVN"));
  EXPECT_EQ(names, (QStringList{u"rad 1"_qs, u"rad 2"_qs, u"rad 3"_qs}));
}

TEST_F(PackageCallTest, ANameThatIsNoPlainNameNeverReachesTheServer) {
  const struct {
    const char* package;
    const char* routine;
    const char* param;
  } cases[] = {
      {"pk; drop schema public", "f", "p"},
      {"pk", "f(1); select 1", "p"},
      {"pk", "f", "p => 1); call x("},
      {"pk", "", "p"},
      {"pk", "f", "\"quoted\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    // The block holds both the constructor and in, so either may be the one that refuses the name.
    EXPECT_THROW(
        {
          TPackageCall call(m_session.get(), QString::fromUtf8(c.package), QString::fromUtf8(c.routine));
          call.in(QString::fromUtf8(c.param), 1, DataType::Integer);
        },
        Exception);
  }
  EXPECT_FALSE(m_session->inTransaction());
}

TEST_F(PackageCallTest, TheServersRefusalRaisesAndTheSessionGoesOn) {
  TPackageCall call(m_session.get(), m_schema, QStringLiteral("feil"));
  // Caught by hand instead of with EXPECT_THROW because the server's own text has to be found in
  // the message.
  try {
    call.execute();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().contains(u"pakken sa nei")) << e.message().toStdString();
  }
  TPackageCall after(m_session.get(), m_schema, QStringLiteral("dobbel"));
  // PostgreSQL refuses statements in a failed transaction until it is rolled back, so the answer 4
  // shows that the failed call left none behind on the shared session.
  EXPECT_EQ(after.arg(2, DataType::Integer).returns(DataType::Integer).execute().result().toInt(), 4);
}

}  // namespace
