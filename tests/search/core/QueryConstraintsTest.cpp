// Constraint kinds, the handler choice for typed text, and the advanced string kind: each text as
// built, and each condition run on the demo database inside a statement over things and owners.
#include "QuerySystemTestSupport.h"

#include "OXAF_UAdvancedQueryHandling_Imp.h"
#include "Oxa_ManualXMLWriter.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Compares the SQL text that constraints return from GetSQL with fixed strings, and in several
// tests also runs that text on the demo session and compares the rows found. SetUp restarts the
// query system with the advanced handling on, so a test may shut it down or restart it otherwise
// without touching the next one. The builder supplies two table nodes, the thing at the root and
// its owner at index 1, and the tests attach constraints to these by hand or through
// CreateFromText. The conditions name the aliases TING and EIER, which exist on the nodes once the
// builder has reached level 2 and which the statement in run() must use as well.
class QueryConstraintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
    builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
    builder->SetPreparationLevel(2);  // gives the aliases
    thing = builder->GetRootNode();
    // Index 1 is the node reached through EIER_ID. It is written to XML as NodeID 2, one more than
    // its index.
    owner = builder->GetTableNodes()->GetItem(1);
  }
  TOxaMetaData_Field* field(const IOxaTableNodePtr& node, const QString& name) {
    return node->GetTable()->MustFindFieldByName(name);
  }
  // The condition inside a statement over things joined to their owners.
  QStringList run(const QString& condition) {
    // The LEFT JOIN keeps things without an owner, so that the IS NULL case can find thing 18; an
    // inner join would drop it. The ORDER BY makes the rows comparable with a fixed list, and it
    // sorts by number: 1, 2, 15.
    return firstColumn(*demo->session,
                       QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING LEFT JOIN EKS.EIER EIER ON "
                                      "TING.EIER_ID=EIER.EIER_ID WHERE ") +
                           condition + QStringLiteral(" ORDER BY TING.TING_ID"));
  }
  // Points to the model that demoModel() hands out by reference; the fixture does not own it.
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  // Declared after the builder, so the two node pointers are released before the builder is
  // destroyed.
  IOxaTableNodePtr thing;
  IOxaTableNodePtr owner;
};

// One row of the table test: the constraint to make, the exact condition it must give, and the
// TING_ID values that condition must find, in ascending order. An empty rows list means that
// nothing is found, apart from the LIKE '%' case, whose rows are not compared.
struct KindCase {
  const char* kind;
  bool onOwner;
  const char* field;
  QString value;
  QString sql;
  QStringList rows;  // the things found
};

// Makes a constraint of the named kind directly, past the handler choice, so that a kind can be
// paired with a field or text the choice would not give it, such as a Range on the text field
// KODE. An unknown name gives null, and the table test uses the result at once, so a kind named
// there needs a branch here.
std::shared_ptr<TOxaSimpleQueryConstraint> make(const QString& kind, const IOxaTableNodePtr& node, const QString& value,
                                                TOxaMetaData_Field* field) {
  if (kind == QLatin1String("String")) return std::make_shared<TOxaSimpleStringConstraint>(node, value, field);
  if (kind == QLatin1String("Normal")) return std::make_shared<TOxaSimpleNormalConstraint>(node, value, field);
  if (kind == QLatin1String("Range")) return std::make_shared<TOxaSimpleRangeConstraint>(node, value, field);
  if (kind == QLatin1String("Null")) return std::make_shared<TOxaNullConstraint>(node, value, field);
  if (kind == QLatin1String("Context")) return std::make_shared<TOxaContextConstraint>(node, value, field);
  if (kind == QLatin1String("InSubQuery")) return std::make_shared<TOxaInSubQueryConstraint>(node, value, field);
  if (kind == QLatin1String("AdvancedString")) return std::make_shared<TAdvancedStringConstraint>(node, value, field);
  return nullptr;
}

TEST_F(QueryConstraintsTest, EachKindBuildsItsConditionAndFindsItsRows) {
  // The field decides the form of the literal, not the look of the value: -1 is a bare number for
  // AAR but '-1' for KODE, and 1,5 becomes 1.5 for VEKT. For surnames both sides are upper-cased,
  // while for KODE only the value is, and the column stays bare. An underscore is no wildcard:
  // ol_en is compared with = and finds no Olsen. A range with one end left out becomes <= or >=. A
  // key list loses its quotes for the number key TING_ID, so ('3', '4') gives (3,4), and keeps
  // them for KODE.
  const QList<KindCase> cases = {
      {"String", true, "ETTERNAVN", "%", "EIER.ETTERNAVN LIKE '%'", {}},
      {"String", true, "ETTERNAVN", "olsen", "upper(EIER.ETTERNAVN) = 'OLSEN'", {"1", "15"}},
      {"String", true, "ETTERNAVN", "o'Neil", "upper(EIER.ETTERNAVN) = 'O''NEIL'", {"4", "19"}},
      {"String", true, "ETTERNAVN", "ol_en", "upper(EIER.ETTERNAVN) = 'OL_EN'", {}},
      {"String", false, "KODE", "v-1%", "TING.KODE LIKE 'V-1%'", {"1", "2", "15"}},
      {"Normal", false, "DATO", "01.01.2001", "TING.DATO = DATE '2001-01-01'", {"3"}},
      {"Normal", false, "VEKT", "1,5", "TING.VEKT = 1.5", {"1"}},
      {"Normal", false, "VEKT", "15", "TING.VEKT = 15", {}},
      {"Normal", false, "AAR", "1350", "TING.AAR = 1350", {"1"}},
      {"Range", false, "AAR", "1900..1950", "TING.AAR BETWEEN 1900 AND 1950", {"8"}},
      {"Range", false, "KODE", "a..f", "TING.KODE BETWEEN 'a' AND 'f'", {}},
      {"Range", false, "AAR", "..1000", "TING.AAR <= 1000", {"15"}},
      {"Range", false, "AAR", "1900..", "TING.AAR >=1900", {"8"}},
      {"Range", false, "AAR", "-1..1000", "TING.AAR BETWEEN -1 AND 1000", {"15"}},
      {"Range", false, "KODE", "-1..3", "TING.KODE BETWEEN '-1' AND '3'", {}},
      {"Range",
       false,
       "DATO",
       "01.01.2001..31.12.2001",
       "TING.DATO BETWEEN DATE '2001-01-01' AND DATE '2001-12-31'",
       {"3", "4"}},
      {"Range", false, "VEKT", "0,4..0,8", "TING.VEKT BETWEEN 0.4 AND 0.8", {"3", "4", "18", "19"}},
      {"Null", false, "EIER_ID", "#NULL", "TING.EIER_ID IS NULL", {"18"}},
      {"InSubQuery", false, "TING_ID", "(12,15,40)", "(TING.TING_ID in (12,15,40))", {"12", "15"}},
      {"InSubQuery", false, "TING_ID", "3, 4", "(TING.TING_ID in (3,4))", {"3", "4"}},
      {"InSubQuery", false, "TING_ID", "('3', '4')", "(TING.TING_ID in (3,4))", {"3", "4"}},
      {"InSubQuery", false, "KODE", "'V-100','x''y'", "(TING.KODE in ('V-100','x''y'))", {"1"}},
  };
  for (const auto& c : cases) {
    // The field is looked up in the table of the same node, so onOwner has to agree with the field
    // name; MustFindFieldByName is asked for ETTERNAVN on the owner and for the other names on the
    // thing.
    auto node = c.onOwner ? owner : thing;
    auto constraint = make(QString::fromLatin1(c.kind), node, c.value, field(node, QString::fromLatin1(c.field)));
    const QString sql = constraint->GetSQL();
    EXPECT_EQ(sql, c.sql) << c.kind << " " << c.value.toStdString();
    // A lone % matches any surname that is not null, so a row list would merely repeat the demo
    // data; the text is still compared above.
    if (c.rows.isEmpty() && c.sql.contains(QStringLiteral("LIKE '%'"))) continue;  // every owned thing
    // An empty condition would leave a bare WHERE before the ORDER BY, which is a syntax error and
    // would hide the text mismatch already reported.
    if (!sql.isEmpty()) {
      EXPECT_EQ(run(sql), c.rows) << sql.toStdString();
    }
  }
}

// A bare number cannot be protected by quotes, so number, date and key list values are checked
// while the SQL is made, and the message repeats the refused text. For a key list it repeats the
// whole list, even when a single element is wrong, as with 1, x.
TEST_F(QueryConstraintsTest, ValuesThatAreNoNumberOrDateAreRefusedBeforeTheyReachTheServer) {
  EXPECT_EQ(errorOf([&] {
              std::make_shared<TOxaSimpleNormalConstraint>(thing, "1; drop table x", field(thing, "AAR"))->GetSQL();
            }),
            QStringLiteral("Ugyldig tall: 1; drop table x"));
  EXPECT_EQ(errorOf([&] {
              std::make_shared<TOxaSimpleNormalConstraint>(thing, "32.13.2001", field(thing, "DATO"))->GetSQL();
            }),
            QStringLiteral("Ugyldig dato: 32.13.2001"));
  EXPECT_EQ(errorOf([&] {
              std::make_shared<TOxaInSubQueryConstraint>(thing, "select 1", field(thing, "TING_ID"))->GetSQL();
            }),
            QStringLiteral("Ugyldig nøkkelliste: select 1"));
  EXPECT_EQ(errorOf(
                [&] { std::make_shared<TOxaInSubQueryConstraint>(thing, "1, x", field(thing, "TING_ID"))->GetSQL(); }),
            QStringLiteral("Ugyldig nøkkelliste: 1, x"));
  // The quoted list is split first and its elements are then checked as numbers, because TING_ID
  // is a number. The second element is empty, which is why nothing follows the colon in the
  // message.
  EXPECT_EQ(errorOf([&] {
              std::make_shared<TOxaInSubQueryConstraint>(thing, "'1', ''", field(thing, "TING_ID"))->GetSQL();
            }),
            QStringLiteral("Ugyldig tall: "));
  // The program's own saved-list statements are SQL by design.
  auto own = std::make_shared<TOxaInSubQueryConstraint>(thing, "select ting_id from eks.ting where aar < 1000",
                                                        field(thing, "TING_ID"), true);
  // The fourth constructor argument, true, lets a statement through unchanged inside the
  // parentheses. Without it the same sort of text is refused as an invalid key list, as the select
  // 1 case shows.
  EXPECT_EQ(own->GetSQL(), QStringLiteral("(TING.TING_ID in (select ting_id from eks.ting where aar < 1000))"));
  EXPECT_EQ(run(own->GetSQL()), QStringList{"15"});
}

// Constraints that give an empty condition must be left out before the list joins its parts with
// AND. Here the first and third of four give nothing: a range with neither end, and a key list of
// blanks. An AND written for either of them would make the statement invalid.
TEST_F(QueryConstraintsTest, EmptyTextsLeaveNoDanglingAnd) {
  TOxaQueryConstraints list;
  list.Add(std::make_shared<TOxaSimpleRangeConstraint>(thing, QStringLiteral(".."), field(thing, "AAR")));
  EXPECT_EQ(list.GetSQL(), QString());
  list.Add(std::make_shared<TOxaNullConstraint>(thing, QStringLiteral("#NULL"), field(thing, "EIER_ID")));
  list.Add(std::make_shared<TOxaInSubQueryConstraint>(thing, QStringLiteral("  "), field(thing, "TING_ID")));
  list.Add(std::make_shared<TOxaSimpleRangeConstraint>(thing, QStringLiteral("1800.."), field(thing, "AAR")));
  EXPECT_EQ(list.GetSQL(), QStringLiteral("TING.EIER_ID IS NULL AND TING.AAR >=1800"));
  // Thing 18 is the one without an owner. Its year lies from 1800 to 1899, since the table test
  // finds only thing 8 from 1900 on.
  EXPECT_EQ(run(list.GetSQL()), QStringList{"18"});
}

// Shows which kind wins for a text, given the field and the advanced handling. On the text field
// TITTEL, 10..20 is not taken as a range, because dots may be part of a title. With the advanced
// handling on, a plain word goes to AdvancedString, but a lone % and a text with % at both ends
// stay with String. #NULL wins in either letter case and with either setting.
TEST_F(QueryConstraintsTest, TypedTextGoesToTheBestHandler) {
  struct Case {
    bool advanced;
    const char* field;
    QString text;
    QString type;
  };
  const QList<Case> cases = {
      {true, "AAR", "#null", "Null"},
      {true, "AAR", "1900..1950", "Range"},
      {true, "AAR", "1900", "Normal"},
      {true, "TITTEL", "10..20", "AdvancedString"},
      {true, "TITTEL", "%abc%", "String"},
      {true, "TITTEL", "%", "String"},
      {true, "TITTEL", "abc", "AdvancedString"},
      {false, "TITTEL", "abc", "String"},
      {false, "TITTEL", "#NULL", "Null"},
      {false, "TITTEL", "10..20", "String"},
  };
  for (const auto& c : cases) {
    // The set of handlers is fixed when the system starts, so it is restarted for each row. The
    // last row leaves the advanced handling off; the next SetUp turns it on again.
    startQuerySystem(c.advanced);
    TOxaNodeField nodeField(thing, field(thing, QString::fromLatin1(c.field)));
    // CreateFromText only makes the constraint and does not put it in the list, so the rows do not
    // influence each other.
    auto constraint = builder->GetConstraints()->CreateFromText(&nodeField, c.text);
    auto* simple = dynamic_cast<TOxaSimpleQueryConstraint*>(constraint.get());
    // The result comes back as an interface pointer, and the type name is read from the common
    // base class. ASSERT stops the test here, because the next line would otherwise go through a
    // null pointer.
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->GetTypeName(), c.type) << c.field << " " << c.text.toStdString();
  }
}

TEST_F(QueryConstraintsTest, ContextFieldsSearchTheFullTextIndex) {
  auto* documents = demo->model->FindTableByID(305);
  if (!documents) {
    // Application 10 holds the example only; the context field is in the archive.
    auto model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(CreateMetaDataConnection(demo->session.get()), -1);
    documents = model->FindTableByID(305);
    ASSERT_TRUE(documents);
    auto root = TOxaTableNode::CreateRoot(documents);
    // No builder prepares this root, so the alias is set by hand. It must equal the alias in the
    // FROM clause of the statement below.
    root->SetAlias(QStringLiteral("DOKUMENT"));
    auto* text = documents->MustFindFieldByName(QStringLiteral("INNHALD"));
    ASSERT_TRUE(text->IsContextField());
    TOxaNodeField nodeField(root, text);
    TOxaQueryConstraints list;
    // The quotes in the text are doubled, so brev' OR 'x stays one search argument inside Contains
    // and the OR never becomes part of the condition.
    auto c = list.CreateFromText(&nodeField, QStringLiteral("brev' OR 'x"));
    EXPECT_EQ(c->GetSQL(), QStringLiteral("Contains(DOKUMENT.INNHALD,'brev'' OR ''x')>0"));
    // Counting makes the result independent of the archive's contents; an empty state means that
    // the server accepted the statement.
    EXPECT_EQ(sqlStateOf(*demo->session,
                         QStringLiteral("SELECT count(*) FROM ARKIV.DOKUMENT DOKUMENT WHERE ") + c->GetSQL()),
              QString());
  }
}

// A key list and a typed value may sit on the same field, and the lookup must pass over the key
// list to reach the constraint a user can edit. The node has to match as well as the field: the
// same key asked for on the owner node gives null.
TEST_F(QueryConstraintsTest, FindEditableConstraintSkipsKeyLists) {
  TOxaQueryConstraints list;
  auto* key = field(thing, "TING_ID");
  list.Add(std::make_shared<TOxaInSubQueryConstraint>(thing, QStringLiteral("1,2"), key));
  EXPECT_EQ(list.FindEditableConstraint(thing.get(), key), nullptr);
  auto normal = std::make_shared<TOxaSimpleNormalConstraint>(thing, QStringLiteral("1"), key);
  list.Add(normal);
  EXPECT_EQ(list.FindEditableConstraint(thing.get(), key), normal);
  EXPECT_EQ(list.FindEditableConstraint(owner.get(), key), nullptr);
}

// Fixes the stored form to the character: line ends are CR LF, the indent is the one given to the
// writer, and nothing follows the last tag. The field is stored as numbers, the node's ID and the
// field's ID, not as names.
TEST_F(QueryConstraintsTest, AConstraintWritesTypeValueAndFieldRef) {
  TOxaManualXMLWriter writer;
  writer.SetIndentString(QStringLiteral("   "));
  std::make_shared<TOxaSimpleStringConstraint>(owner, QStringLiteral("ols%"), field(owner, "ETTERNAVN"))
      ->WriteXML(writer);
  EXPECT_EQ(QString::fromUtf8(writer.GetText()),
            QStringLiteral("<Constraint Type=\"String\">\r\n   <Value>ols%</Value>\r\n   <FieldRef NodeID=\"2\" "
                           "FieldID=\"401\"/>\r\n</Constraint>"));
}

// The advanced string kind, on the owners' surnames.
TEST_F(QueryConstraintsTest, AdvancedStringRulesAndTheirRows) {
  struct Case {
    QString value;
    QString sql;
    QStringList surnames;
  };
  // The marks around the text choose the rule: braces compare by sound, square brackets by
  // normalized spelling, double quotes by exact letters, and a leading % searches the reversed
  // column. Blanks outside the braces are ignored. With a brace inside, as in {a}b}, the text
  // falls back to the plain comparison, braces included. %abc% uses the reversed form here because
  // the constraint is made directly; typed by a user it would become a String constraint.
  const QList<Case> cases = {
      {"{hansen}",
       "substr(oxa_charutil.nor_soundex(EIER.ETTERNAVN), 1, 4) = (select oxa_charutil.nor_soundex('hansen') from dual)",
       {"Hansen", "Hanssen"}},
      {"  {hansen} ",
       "substr(oxa_charutil.nor_soundex(EIER.ETTERNAVN), 1, 4) = (select oxa_charutil.nor_soundex('hansen') from dual)",
       {"Hansen", "Hanssen"}},
      {"[aasen]",
       "substr(oxa_charutil.normalize(EIER.ETTERNAVN), 1, 200) like (select substr(oxa_charutil.normalize_arg('aasen'), "
       "1, 200) from dual)",
       {"Aasen", "Åsen"}},
      {"\"Hansen\"", "EIER.ETTERNAVN like 'Hansen'", {"Hansen"}},
      {"\"hansen\"", "EIER.ETTERNAVN like 'hansen'", {}},
      {"%sen",
       "substr(oxa_charutil.reverse(EIER.ETTERNAVN), 1, 200) like substr(oxa_charutil.reverse('%sen'), 1, 200)",
       {"Aasen", "Christiansen", "Hansen", "Hanssen", "Kristiansen", "Larsen", "Olsen", "Pedersen", "Petersen",
        "Åsen"}},
      {"Hans%", "upper(EIER.ETTERNAVN) LIKE 'HANS%'", {"Hansen", "Hanssen"}},
      {"{a}b}", "upper(EIER.ETTERNAVN) = '{A}B}'", {}},
      {"{}",
       "substr(oxa_charutil.nor_soundex(EIER.ETTERNAVN), 1, 4) = (select oxa_charutil.nor_soundex('') from dual)",
       {}},
      {"{o'neil}",
       "substr(oxa_charutil.nor_soundex(EIER.ETTERNAVN), 1, 4) = (select oxa_charutil.nor_soundex('o''neil') from dual)",
       {"O'Neil"}},
      {"%abc%",
       "substr(oxa_charutil.reverse(EIER.ETTERNAVN), 1, 200) like substr(oxa_charutil.reverse('%abc%'), 1, 200)",
       {}},
  };
  for (const auto& c : cases) {
    TAdvancedStringConstraint constraint(owner, c.value, field(owner, "ETTERNAVN"));
    const QString sql = constraint.GetSQL();
    EXPECT_EQ(sql, c.sql) << c.value.toStdString();
    QStringList names = firstColumn(*demo->session,
                                    QStringLiteral("SELECT DISTINCT EIER.ETTERNAVN FROM EKS.EIER EIER WHERE ") + sql +
                                        QStringLiteral(" ORDER BY 1"));
    QStringList expected = c.surnames;
    // The server's order follows its collation, which may place Åsen or O'Neil elsewhere than
    // QString's comparison by character code does. Sorting both lists the same way compares them
    // as sets; DISTINCT has already removed repeated surnames.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.value.toStdString();
  }
}

// Handlers and readers can be registered only while the query system is running, and a reader's
// type name may occur once. The test therefore goes through the states in order: shut down, where
// both ways of registering fail, then started with the advanced handling, where registering it
// again meets the names already there.
TEST_F(QueryConstraintsTest, RegistriesRefuseEarlyRegistrationAndDuplicateReaders) {
  FinalizeOXA_QuerySystem();
  EXPECT_TRUE(errorOf([] {
                OxaRegisterConstraintHandler(std::make_shared<TAdvancedStringConstraintHandler>());
              }).contains(QStringLiteral("Prosjektet må ha med (use) Oxa_QuerySystem_Imp på et tidligere tidspunkt")));
  EXPECT_TRUE(
      errorOf([] { RegisterAdvancedQueryHandling(); }).contains(QStringLiteral("OxaRegisterConstraintHandler")));
  startQuerySystem(true);
  EXPECT_TRUE(errorOf([] {
                RegisterAdvancedQueryHandling();
              }).contains(QStringLiteral("Readerens type har samme navn som en annen readers type.")));
  // Type names are found in any letter case, which reading stored documents relies on.
  EXPECT_TRUE(QueryConstraintReaders()->FindByTypeName(QStringLiteral("null")));
  EXPECT_FALSE(QueryConstraintReaders()->FindByTypeName(QStringLiteral("Standard")));
  // Starts afresh, so that the refused second registration leaves nothing behind in the
  // registries.
  startQuerySystem(true);
}

TEST_F(QueryConstraintsTest, TheReversedSearchUsesTheIndexOnTheReversedColumn) {
  TAdvancedStringConstraint constraint(owner, QStringLiteral("%sen"), field(owner, "ETTERNAVN"));
  // On a small table the planner prefers to read all rows. With that made unattractive, the plan
  // shows whether the condition can use the index at all: the expression on the column side must
  // match the indexed one, and the reversed pattern starts with fixed letters, %sen turning into
  // nes%.
  firstColumn(*demo->session, QStringLiteral("set local enable_seqscan = off"));
  const QString plan = firstColumn(*demo->session,
                                   QStringLiteral("EXPLAIN SELECT EIER.EIER_ID FROM EKS.EIER EIER WHERE ") +
                                       constraint.GetSQL())
                           .join(QLatin1Char('\n'));
  // SET LOCAL lasts until the transaction ends, and the session is shared with other tests, so the
  // setting is put back before the check.
  firstColumn(*demo->session, QStringLiteral("set local enable_seqscan = on"));
  EXPECT_TRUE(plan.contains(QStringLiteral("eier_etternavn_rev"))) << plan.toStdString();
}

}  // namespace
