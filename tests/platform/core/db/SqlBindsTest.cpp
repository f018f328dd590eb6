/*
 * Runs each SQL text through parseNamedBinds and compares both results, the text with numbered
 * placeholders and the list of names, with what the case expects.
 */
#include "db/SqlBinds.h"

#include <gtest/gtest.h>

using oxa::db::parseNamedBinds;

namespace {

struct BindCase {
  const char* sql;
  const char* expected;
  // Upper-cased, one entry per distinct name in order of first appearance, so entry i belongs to
  // $i+1: ":A, :a, :b" becomes "$1, $1, $2" with A, B.
  QStringList names;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BindCase; without it a failure would show the struct's raw bytes.
void PrintTo(const BindCase& c, std::ostream* os) { *os << c.sql; }

class SqlBindsTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(SqlBindsTest, RewritesNamesOnlyWhereTheyAreBinds) {
  const BindCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  const auto parsed = parseNamedBinds(QString::fromUtf8(c.sql));
  EXPECT_EQ(parsed.text.toStdString(), std::string(c.expected));
  EXPECT_EQ(parsed.names, c.names);
}

// A colon inside quotes, comments or dollar quoting, or in ::, := and a[1:2], must survive
// unchanged; an unterminated quote reaches to the end of the text. Tests are named by position
// from case0, so a case inserted midway renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlBindsTest,
    ::testing::Values(BindCase{"select * from t where id = :id", "select * from t where id = $1", {"ID"}},
                      BindCase{"select :A, :a, :b", "select $1, $1, $2", {"A", "B"}},
                      BindCase{"select ':x' || :y", "select ':x' || $1", {"Y"}},
                      BindCase{"select 'it''s :x', :y", "select 'it''s :x', $1", {"Y"}},
                      BindCase{"select \"a:b\" from t where c = :c", "select \"a:b\" from t where c = $1", {"C"}},
                      BindCase{"select x::int, :v::text", "select x::int, $1::text", {"V"}},
                      BindCase{"begin x := :v; end", "begin x := $1; end", {"V"}},
                      BindCase{"select 1 -- :not\n, :yes", "select 1 -- :not\n, $1", {"YES"}},
                      BindCase{"select /* :not */ :yes", "select /* :not */ $1", {"YES"}},
                      BindCase{"select $$ :not $$, :yes", "select $$ :not $$, $1", {"YES"}},
                      BindCase{"select $q$ it's :not $q$, :yes", "select $q$ it's :not $q$, $1", {"YES"}},
                      BindCase{"select :p_listId, :P_LISTID", "select $1, $1", {"P_LISTID"}},
                      BindCase{"select :navn_æøå", "select $1", {"NAVN_ÆØÅ"}},
                      BindCase{"select a[1:2]", "select a[1:2]", {}},
                      BindCase{"select 'unterminated :x", "select 'unterminated :x", {}}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
