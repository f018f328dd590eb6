// The small SELECT builder: the statements it composes from aliases, conditions and sort fields,
// and a place search run on the test database.
#include "DbTestSupport.h"
#include "L1CustomQueryBuilder.h"
#include "L1DOAQueryBuilder.h"
#include "L1basis.h"
#include "db/DataSet.h"

#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

void startModules() {
  // Each test calls this, so the module is initialised only while no wait cursor instance exists.
  // The responder is set every time.
  if (!TL1WaitCursor::Instance()) InitL1basis();
  // The precondition's error box is closed at once; the error still reaches the caller.
  SetDialogResponder([](QDialog& dialog) { dialog.reject(); });
}

// The fill function sees the base class, while the test hands it a TDOAQueryBuilder. The expected
// text is compared exactly, spaces included.
struct BuilderCase {
  const char* name;
  std::function<void(TCustomQueryBuilder&)> fill;
  const char* sql;
};

class CustomQueryBuilderCases : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(CustomQueryBuilderCases, ComposesTheStatement) {
  startModules();
  // This builder writes the FROM text as given, as in FROM STED STED. The base class puts it in
  // quotes, which the tests further down expect.
  TDOAQueryBuilder builder;
  GetParam().fill(builder);
  EXPECT_EQ(builder.GetSQL().toStdString(), std::string(GetParam().sql));
}

const BuilderCase kCases[] = {
    {"OneRootAliasAlone", [](TCustomQueryBuilder& b) { b.AddTableAlias("STED", "STED"); }, "SELECT * FROM STED STED"},
    {"LikeConditionsAndOrder",
     [](TCustomQueryBuilder& b) {
       b.AddTableAlias("STED", "STED");
       // Without CaseSensitive both sides are raised to upper case, so nor% becomes NOR%. The
       // empty ESCAPE turns off the escape character in PostgreSQL.
       b.AddLikeCondition("NASJON", "nor%", "STED");
       // A blank search text adds no condition, so FYLKE does not appear in the statement.
       b.AddLikeCondition("FYLKE", "  ", "STED");
       b.AddOrderBy("NASJON", "STED", true);
     },
     "SELECT * FROM STED STED WHERE Upper(NASJON) LIKE 'NOR%' ESCAPE '' Order by NASJON"},
    {"CaseSensitiveKeepsTheTextAndDoublesQuotes",
     [](TCustomQueryBuilder& b) {
       // Leaves out Upper and keeps the letters as typed. The quote is still doubled, so O'Neil
       // becomes O''Neil.
       b.CaseSensitive = true;
       b.AddTableAlias("S", "foto.sted");
       b.AddLikeCondition("S.STADNAMN", "O'Neil\\%", "S");
     },
     "SELECT * FROM foto.sted S WHERE S.STADNAMN LIKE 'O''Neil\\%' ESCAPE ''"},
    {"TheSameConditionIsHeldOnce",
     [](TCustomQueryBuilder& b) {
       b.AddTableAlias("T", "TING");
       b.AddCondition("T.ID > 3", "T");
       // The text alone decides: the condition is recognised as a repeat although the alias is
       // empty this time.
       b.AddCondition("T.ID > 3", "");
     },
     "SELECT * FROM TING T WHERE T.ID > 3"},
    {"DescendingOrderAndFields",
     [](TCustomQueryBuilder& b) {
       b.AddTableAlias("T", "TING");
       b.AddField("T.TITTEL");
       b.AddField("T.AAR");
       // Sort fields keep the order in which they are added. A descending one is followed by a
       // space before the comma, which the expected text includes.
       b.AddOrderBy("T.AAR", "T", false);
       b.AddOrderBy("T.TITTEL", "T", true);
     },
     "SELECT T.TITTEL, T.AAR FROM TING T Order by T.AAR DESC , T.TITTEL"},
    {"AJoinedAliasEntersOnlyWhenUsedWithItsParents",
     [](TCustomQueryBuilder& b) {
       b.AddTableAlias("T", "TING");
       b.RegisterAlias(std::make_unique<TQB_TableAlias>("E", "EIER", "T", "E.EIER_ID = T.EIER_ID"));
       b.RegisterAlias(std::make_unique<TQB_TableAlias>("P", "POSTSTED", "E", "P.POSTNR = E.POSTNR"));
       b.RegisterAlias(std::make_unique<TQB_TableAlias>("X", "UBRUKT", "T", "X.ID = T.ID"));
       // Using P pulls in its parent E, whose parent T is the root. The join conditions come
       // first, from P up to E, and then the search condition. X is registered but not used, so it
       // stays out.
       b.AddLikeCondition("P.NAMN", "Bergen", "P");
     },
     "SELECT * FROM TING T, EIER E, POSTSTED P WHERE P.POSTNR = E.POSTNR AND E.EIER_ID = T.EIER_ID AND "
     "Upper(P.NAMN) LIKE 'BERGEN' ESCAPE ''"},
    {"TheRowIdIsTheKeyAsText",
     [](TCustomQueryBuilder& b) {
       b.AddTableAlias("S", "foto.sted");
       // With a row id wanted, the star is qualified as S.* beside the key, which is cast to text
       // under the name rowid.
       b.SetRowIdWanted(true, "S", "STED_ID");
     },
     "SELECT S.STED_ID::text AS rowid, S.* FROM foto.sted S"},
};

INSTANTIATE_TEST_SUITE_P(Builder, CustomQueryBuilderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CustomQueryBuilder, RootAliasesAreNeverUsedAndNamesAreRegisteredOnce) {
  startModules();
  TCustomQueryBuilder builder;
  TQB_TableAlias* first = builder.AddTableAlias("STED", "STED");
  // Alias names are compared without regard to case. The second call returns the existing alias
  // and its table name ANNA is dropped.
  EXPECT_EQ(builder.AddTableAlias("sted", "ANNA"), first);
  // The result tells whether the call changed anything: false for a root, which is in the
  // statement anyway, true for the first use of K and false for its repetition.
  EXPECT_FALSE(builder.MarkAliasAsUsed("STED"));
  builder.RegisterAlias(std::make_unique<TQB_TableAlias>("K", "KOMMUNE", "STED", "K.ID = STED.K_ID"));
  EXPECT_TRUE(builder.MarkAliasAsUsed("K"));
  EXPECT_FALSE(builder.MarkAliasAsUsed("k"));
  EXPECT_EQ(builder.FindAlias("k")->FromText, QStringLiteral("KOMMUNE"));
  EXPECT_EQ(builder.FindAlias("Z"), nullptr);
  // The base style quotes the FROM text.
  EXPECT_EQ(builder.GetSQL(), QStringLiteral("SELECT * FROM \"STED\" STED, \"KOMMUNE\" K WHERE K.ID = STED.K_ID"));
}

TEST(CustomQueryBuilder, AnUnregisteredAliasIsRefusedAndAddsNothing) {
  startModules();
  TCustomQueryBuilder builder;
  builder.AddTableAlias("STED", "STED");
  QString error;
  try {
    builder.AddLikeCondition("X.NAMN", "a%", "X");
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  EXPECT_TRUE(error.contains(QStringLiteral("Alias X is not registered, but searched after.")));
  EXPECT_TRUE(error.contains(QStringLiteral("TCustomQueryBuilder.UseAlias")));
  // The refusal must come before the condition is stored, so the statement is still that of the
  // root alone.
  EXPECT_EQ(builder.GetSQL(), QStringLiteral("SELECT * FROM \"STED\" STED"));
}

// The builder writes the names it is given into its statement: anything but a plain name (or one
// qualified by its alias or schema) is refused before it gets there.
TEST(CustomQueryBuilder, NamesThatAreNoPlainSqlNamesAreRefused) {
  startModules();
  // Several cases reuse the alias S, which is already registered. The names must therefore be
  // checked before the alias is looked up, or the existing S would be returned without an error.
  const QList<std::pair<const char*, std::function<void(TCustomQueryBuilder&)>>> cases = {
      {"an alias with a space", [](TCustomQueryBuilder& b) { b.AddTableAlias("S X", "STED"); }},
      {"a table with a quote", [](TCustomQueryBuilder& b) { b.AddTableAlias("S", "STED\" S; select 1 --"); }},
      {"a table of three parts", [](TCustomQueryBuilder& b) { b.AddTableAlias("S", "A.B.C"); }},
      {"a field with a semicolon", [](TCustomQueryBuilder& b) { b.AddField("S.NAMN; drop table x"); }},
      {"an ordering with a hash", [](TCustomQueryBuilder& b) { b.AddOrderBy("S.NAMN#", "S", true); }},
      {"a condition field of 70 characters",
       [](TCustomQueryBuilder& b) { b.AddLikeCondition(QString(70, u'F'), "a", "S"); }},
      {"a key field with a quote", [](TCustomQueryBuilder& b) { b.SetRowIdWanted(true, "S", "ID'"); }},
  };
  for (const auto& [what, call] : cases) {
    SCOPED_TRACE(what);
    TCustomQueryBuilder builder;
    builder.AddTableAlias("S", "foto.sted");
    QString error;
    try {
      call(builder);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.contains(QStringLiteral("Ugyldig navn i SQL"))) << error.toStdString();
    // A refused call leaves no trace: the statement is what the root alias alone gives.
    EXPECT_EQ(builder.GetSQL(), QStringLiteral("SELECT * FROM \"foto.sted\" S"));
  }
  // Names of 63 bytes, with $ and _, pass.
  TDOAQueryBuilder builder;
  // 1 + 62 = 63 characters, PostgreSQL's limit for a name. The qualifier in front of the dot is
  // not counted in, so the whole field text may be longer.
  const QString longest = QStringLiteral("F") + QString(62, u'x');
  builder.AddTableAlias("S_$", "foto.sted");
  builder.AddField(QStringLiteral("S_$.") + longest);
  EXPECT_EQ(builder.GetSQL(), QStringLiteral("SELECT S_$.") + longest + QStringLiteral(" FROM foto.sted S_$"));
}

// A place typed with a quote and a backslash finds exactly that place: the quote does not end the
// text, and the backslash is no escape character, so the % after it stays a wildcard.
TEST(CustomQueryBuilder, APlaceSearchFindsExactlyTheTypedText) {
  startModules();
  // A county of its own keeps the search and the final delete away from other rows in the table.
  const QString county = uniqueName(QStringLiteral("fylke"));
  // After the replacement the four names are O'Neil\%, O'Neil, O'Neil% and O'Neilvik. They differ
  // just where a misread quote, backslash or wildcard would change the result.
  adminExec(QStringLiteral("insert into foto.sted (stadnamn, fylke) values ('O''Neil\\%%', '%1'), ('O''Neil', '%1'),"
                           "('O''Neil%%', '%1'), ('O''Neilvik', '%1')")
                .arg(county)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
  auto session = newSession();
  db::DataSet places(session.get());
  TDOAQueryBuilder builder;
  builder.AddTableAlias("STED", "foto.sted");
  builder.SetRowIdWanted(true, "STED", "STED_ID");
  // The pattern is o'neil\% once C++ has read the literal, and it matches despite the lower case.
  // Were the backslash an escape character, the % would be literal and the search would find
  // O'Neil% instead.
  builder.AddLikeCondition("STED.STADNAMN", QStringLiteral("o'neil\\%"), "STED");
  // AddCondition takes finished SQL, so the value has to be made a quoted literal first.
  builder.AddCondition(QStringLiteral("STED.FYLKE = ") + TCustomQueryBuilder::QuotedLiteral(county), "STED");
  builder.AddOrderBy("STED.STADNAMN", "STED", true);
  builder.ExecuteInto(places);
  QStringList found;
  for (places.first(); !places.eof(); places.next()) {
    found << places.fieldByName("STADNAMN").asString();
    // The row id must be the key's own text, since the statement selects STED_ID cast to text as
    // rowid.
    EXPECT_EQ(places.rowId(), places.fieldByName("STED_ID").asString());
  }
  EXPECT_EQ(found, QStringList{QStringLiteral("O'Neil\\%")});
  // Running the query must leave no wait open, or the count would carry over into later tests.
  EXPECT_EQ(TL1WaitCursor::Instance()->Count(), 0);
  adminExec(QStringLiteral("delete from foto.sted where fylke = '%1'").arg(county));
}

}  // namespace
