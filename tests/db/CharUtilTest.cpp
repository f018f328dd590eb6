// oxa_charutil as the advanced string search uses it inside the SQL it writes.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Runs the text functions of oxa_charutil on the server and compares their answers with tables of
// names and patterns, first one by one and then inside whole search conditions on EKS.EIER. call()
// writes the function's name into the statement, since a name cannot be bound, but passes the text
// as the parameter :a. That split is what the last test relies on when it sends quotes and SQL as
// text.
QString call(Session& s, const char* function, const QString& arg) {
  return value(s, QStringLiteral("select oxa_charutil.%1(:a) from dual").arg(QString::fromLatin1(function)),
               {{QStringLiteral("a"), DataType::Text, arg}})
      .toString();
}

}  // namespace

// Names that sound alike share their code; names that do not, do not.
TEST(CharUtilTest, SoundAlikeNamesShareTheirCode) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The pairs cover doubled letters, d against t, Ch against K, Aa against Å, Z against S, Ph
  // against F, a silent H, letter case and a final vowel.
  const Case cases[] = {
      {"Hansen", "Hanssen", true},   {"Pedersen", "Petersen", true},  {"Christiansen", "Kristiansen", true},
      {"Aasen", "Åsen", true},       {"Olsen", "Olson", true},        {"Zachariassen", "Sakariassen", true},
      {"Hjelle", "Jelle", true},     {"Philipsen", "Filipsen", true}, {"hansen", "HANSEN", true},
      {"Hansen", "Olsen", false},    {"Berg", "Dahl", false},         {"Lunde", "Lund", true},
      {"Nesheim", "Nygaard", false},
  };
  auto s = registrator();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const QString a = call(*s, "nor_soundex", QString::fromUtf8(c.a));
    const QString b = call(*s, "nor_soundex", QString::fromUtf8(c.b));
    // Codes are four characters long, so the search's substr(..., 1, 4) further down cuts nothing
    // off.
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a == b, c.same) << a.toStdString() << " " << b.toStdString();
  }
}

TEST(CharUtilTest, NormalFormIgnoresCaseAccentsAndPunctuation) {
  struct Case {
    const char* text;
    const char* pattern;  // as typed in brackets
    bool matches;
  };
  // In a pattern * stands for any run of letters and ? for one, so "hans?n" finds Hansen. A % in
  // the text counts as punctuation: "50% rabatt" is found by "50 rabatt".
  const Case cases[] = {
      {"Aasen", "åsen", true},    {"Ødegård", "ødegård", true},         {"Café Øst", "CAFE  ØST", true},
      {"O'Neil", "o neil", true}, {"Hans-Petter", "hans petter", true}, {"Hansen", "hans*", true},
      {"Hansen", "hans?n", true}, {"Hansen", "olsen", false},           {"50% rabatt", "50 rabatt", true},
  };
  auto s = registrator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The two sides use different functions because the pattern's wildcards must survive for LIKE,
    // while the same signs in the text are only punctuation.
    const bool match = value(*s,
                             QStringLiteral("select substr(oxa_charutil.normalize(:t), 1, 200) like "
                                            "(select substr(oxa_charutil.normalize_arg(:p), 1, 200) from dual)"),
                             {{QStringLiteral("t"), DataType::Text, QString::fromUtf8(c.text)},
                              {QStringLiteral("p"), DataType::Text, QString::fromUtf8(c.pattern)}})
                           .toBool();
    EXPECT_EQ(match, c.matches);
  }
}

TEST(CharUtilTest, ReverseTurnsAnEndPatternIntoABeginning) {
  auto s = registrator();
  for (const QString& t : {QStringLiteral("Hansen"), QStringLiteral("æøå'\"; --"), QString(QStringLiteral("x"))}) {
    EXPECT_EQ(call(*s, "reverse", call(*s, "reverse", t)), t);
    EXPECT_EQ(call(*s, "reverse", t).size(), t.size());
  }
  // The wildcard moves from the front to the end. LIKE then has a fixed beginning to match, which
  // is the form an index can help with.
  EXPECT_EQ(call(*s, "reverse", QStringLiteral("%sen")), QStringLiteral("nes%"));
}

// The conditions the search writes for EIER.ETTERNAVN find the owners a person would expect.
TEST(CharUtilTest, SearchConditionsFindTheRightOwners) {
  struct Case {
    const char* condition;
    QStringList found;
  };
  const Case cases[] = {
      {"substr(oxa_charutil.nor_soundex(EIER.ETTERNAVN), 1, 4) = (select oxa_charutil.nor_soundex('hansen') from dual)",
       {QStringLiteral("Hansen"), QStringLiteral("Hanssen")}},
      {"substr(oxa_charutil.normalize(EIER.ETTERNAVN), 1, 200) like (select substr(oxa_charutil.normalize_arg('aasen'), 1, 200) from dual)",
       {QStringLiteral("Aasen"), QStringLiteral("Åsen")}},
      {"EIER.ETTERNAVN like 'Hansen'", {QStringLiteral("Hansen")}},
      {"substr(oxa_charutil.reverse(EIER.ETTERNAVN), 1, 200) like (select substr(oxa_charutil.reverse('%sen'), 1, 200) from dual)",
       {QStringLiteral("Aasen"), QStringLiteral("Christiansen"), QStringLiteral("Hansen"), QStringLiteral("Hanssen"),
        QStringLiteral("Kristiansen"), QStringLiteral("Larsen"), QStringLiteral("Olsen"), QStringLiteral("Pedersen"),
        QStringLiteral("Petersen"), QStringLiteral("Åsen")}},
      {"upper(EIER.ETTERNAVN) = 'O''NEIL'", {QStringLiteral("O'Neil")}},
  };
  auto s = registrator();
  s->setRoles(QStringLiteral("OXA_EKS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // arg() does not look for markers in the text it has just put in, so the % in a condition such
    // as '%sen' stays as it is.
    QStringList got = column(*s, QStringLiteral("SELECT EIER.ETTERNAVN FROM EKS.EIER EIER WHERE %1 ORDER BY 1")
                                     .arg(QString::fromUtf8(c.condition)));
    QStringList want = c.found;
    // Both lists are sorted here by the same rule, because the server's collation may place Åsen
    // and Aasen differently from QString. Duplicates are kept, so an owner found twice would fail
    // the check.
    want.sort();
    got.sort();
    EXPECT_EQ(got, want);
  }
}

// Whatever text the user types reaches the functions as data.
TEST(CharUtilTest, TextWithQuotesOrSqlIsData) {
  auto s = registrator();
  // Besides quotes and a drop statement, the texts try dollar quoting and ":name", which looks
  // like one of the statement's own parameters.
  const QStringList texts = {QStringLiteral("'); drop table eks.eier; --"), QStringLiteral("a'b\"c"),
                             QStringLiteral("$$ select 1 $$"), QStringLiteral(":name")};
  for (const QString& t : texts) {
    for (const char* f : {"nor_soundex", "normalize", "normalize_arg", "reverse"}) {
      SCOPED_TRACE(std::string(f) + " " + t.toStdString());
      // Only the absence of an error is checked here, not what the functions make of such texts.
      EXPECT_NO_THROW(call(*s, f, t));
    }
  }
  s->setRoles(QStringLiteral("OXA_EKS"));
  // Had the first text run as SQL, the table would be gone and this count would fail.
  EXPECT_GT(count(*s, QStringLiteral("eks.eier")), 0);
}
