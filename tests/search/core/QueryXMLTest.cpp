// Queries written as XML and read back into a fresh builder of the same table: the document text,
// the round trip of awkward values, stored documents of every shape, and their errors.
#include "QuerySystemTestSupport.h"

#include "OXAF_UAdvancedQueryHandling_Imp.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Saves queries as XML, loads XML into a second builder for the same table, and compares the SQL
// and the text that come out. The fixture's builder is the writing side; a separate builder or
// BuildSQLFromQueryXML does the reading, so nothing can pass just because it was still in memory.
// The root table has two children of the same table EIER, the owner at index 1 and the previous
// owner at index 2, and a stored constraint must find its way back to the right one through its
// node ID. Level 1 is enough to reach the nodes; GetSQL and SaveToXML are called from there
// without further preparation.
class QueryXMLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
    builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
    builder->SetPreparationLevel(1);
    thing = builder->GetRootNode();
    owner = builder->GetTableNodes()->GetItem(1);
    previous = builder->GetTableNodes()->GetItem(2);
  }
  TOxaMetaData_Field* ownerField(const char* name) {
    return demo->eier->MustFindFieldByName(QString::fromLatin1(name));
  }
  TOxaMetaData_Field* thingField(const char* name) {
    return demo->ting->MustFindFieldByName(QString::fromLatin1(name));
  }
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  IOxaTableNodePtr thing, owner, previous;
};

// Only nodes that a constraint needs are written, together with the root. The owner, node 2, is
// therefore missing, and the previous owner keeps ID 3 instead of being renumbered.
TEST_F(QueryXMLTest, TheDocumentNamesTheUsedNodesAndTheConstraints) {
  builder->GetConstraints()->Add(
      std::make_shared<TOxaSimpleStringConstraint>(previous, QStringLiteral("ols%"), ownerField("ETTERNAVN")));
  EXPECT_EQ(builder->SaveToXML(), QStringLiteral("<Query>\r\n"
                                                 "   <Node ID=\"1\" TableID=\"12\">\r\n"
                                                 "      <Node ID=\"3\" TableID=\"40\">\r\n"
                                                 "      </Node>\r\n"
                                                 "   </Node>\r\n"
                                                 "   <Constraints>\r\n"
                                                 "      <Constraint Type=\"String\">\r\n"
                                                 "         <Value>ols%</Value>\r\n"
                                                 "         <FieldRef NodeID=\"3\" FieldID=\"401\"/>\r\n"
                                                 "      </Constraint>\r\n"
                                                 "   </Constraints>\r\n"
                                                 "</Query>"));
  // The stored query selects the things whose previous owner's surname begins with Ols.
  const QString sql = BuildSQLFromQueryXML(demo->model, 12, builder->SaveToXML());
  // The stored node 3 returns as the previous owner, joined on FORRIGE_EIER_ID, although the owner
  // is an earlier child of the same table 40. Taking the first child of the table would silently
  // select by the wrong person. The alias EIER2 is kept even though EIER itself is not used.
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.EIER EIER2, EKS.TING TING WHERE "
                                "TING.FORRIGE_EIER_ID=EIER2.EIER_ID AND upper(EIER2.ETTERNAVN) LIKE 'OLS%'"));
  // The expected rows come from a statement written by hand, so the test does not depend on
  // particular keys in the demo data.
  EXPECT_EQ(firstColumn(*demo->session, sql + QStringLiteral(" ORDER BY 1")),
            firstColumn(*demo->session, QStringLiteral("select t.ting_id from eks.ting t join eks.eier e on "
                                                       "e.eier_id = t.forrige_eier_id where e.etternavn like 'Ols%' "
                                                       "order by 1")));
}

TEST_F(QueryXMLTest, AwkwardValuesSurviveTheRoundTripAndTheStatementIsTheSame) {
  // Markup characters, both kinds of quotes, Norwegian letters and other scripts: characters that
  // XML escaping, the encoding or SQL quoting could each damage in its own way.
  const QList<QPair<QString, QString>> values = {
      {"String", "a&b<c>d\"e'f"},
      {"AdvancedString", "{Ærøy ÆØÅ æøå}"},
      {"String", "Привет, 東京 & <tag>"},
      {"Context", "'\"&<"},
  };
  for (const auto& [type, value] : values) {
    // Going back to level 1 clears the constraints of the previous pass. Without it the second
    // pass would save four constraints, and the count of two below would fail.
    builder->SetPreparationLevel(1);
    std::shared_ptr<IOxaQueryConstraint> c;
    if (type == QLatin1String("String"))
      c = std::make_shared<TOxaSimpleStringConstraint>(previous, value, ownerField("FORNAVN"));
    if (type == QLatin1String("AdvancedString"))
      c = std::make_shared<TAdvancedStringConstraint>(owner, value, ownerField("ETTERNAVN"));
    if (type == QLatin1String("Context"))
      c = std::make_shared<TOxaContextConstraint>(thing, value, thingField("TITTEL"));
    builder->GetConstraints()->Add(c);
    builder->GetConstraints()->Add(
        std::make_shared<TOxaSimpleRangeConstraint>(thing, QStringLiteral("1000..2000"), thingField("AAR")));
    // Taken from the writing builder as the reference, before anything has been through XML.
    const QString sql = builder->GetSQL();
    const QString xml = builder->SaveToXML();

    TOxaQueryBuilder other(demo->model, demo->ting);
    other.LoadFromXML(xml);
    ASSERT_EQ(other.GetConstraints()->Count(), 2);
    // The awkward value was added first and the order survives, so it is item 0. The pointer is
    // borrowed from the list and stays valid as long as the other builder keeps the constraint.
    auto* read = dynamic_cast<IOxaInspectorEditableQueryConstraint*>(other.GetConstraints()->GetItem(0).get());
    ASSERT_TRUE(read);
    // The value is compared before any SQL is made from it, so a loss in the XML shows up here and
    // not as a puzzling difference between statements. Saving again must then give the identical
    // document.
    EXPECT_EQ(read->GetValueText(), value);
    EXPECT_EQ(other.GetSQL(), sql);
    EXPECT_EQ(other.SaveToXML(), xml);
    EXPECT_EQ(sqlStateOf(*demo->session, sql), QString()) << sql.toStdString();
  }
}

// Without constraints the root Node and an empty Constraints element are still written, and
// loading must accept an empty list.
TEST_F(QueryXMLTest, AQueryWithoutConstraintsLoadsBack) {
  const QString xml = builder->SaveToXML();
  EXPECT_EQ(xml, QStringLiteral("<Query>\r\n   <Node ID=\"1\" TableID=\"12\">\r\n   </Node>\r\n   <Constraints>\r\n"
                                "   </Constraints>\r\n</Query>"));
  TOxaQueryBuilder other(demo->model, demo->ting);
  EXPECT_EQ(errorOf([&] { other.LoadFromXML(xml); }), QString());
  EXPECT_EQ(other.GetConstraints()->Count(), 0);
  // The older form without root Node loads too.
  EXPECT_EQ(errorOf([&] { other.LoadFromXML(QStringLiteral("<Query><Constraints></Constraints></Query>")); }),
            QString());
}

TEST_F(QueryXMLTest, StoredDocumentsOfTheOlderRulesAreRead) {
  // Any document element name, constraints anywhere below it, Type in any letter case, a Value
  // made of several text pieces, and the owner matched to the first child of its table.
  const QString stored = QStringLiteral(
      "<Sporring><Node ID=\"7\" TableID=\"12\"><Node ID=\"9\" TableID=\"40\"/></Node>"
      "<Constraint Type=\"null\"><Value>#NULL</Value><FieldRef NodeID=\"7\" FieldID=\"104\"/></Constraint>"
      "<Constraints><Constraint Type=\"STRING\"><Value>o<![CDATA['n]]>eil</Value><FieldRef NodeID=\"9\" FieldID=\"401\"/>"
      "</Constraint></Constraints></Sporring>");
  TOxaQueryBuilder other(demo->model, demo->ting);
  // The IDs 7 and 9 match no node of the new builder, so the nodes are paired by position and
  // table: 7 with the root, 9 with the first EIER child, the owner. The FieldRef elements then go
  // through this pairing. The three text pieces o, 'n and eil are joined to o'neil before the SQL
  // is made.
  other.LoadFromXML(stored);
  const QString sql = other.GetSQL();
  // The join comes first, then the conditions in document order, whether or not they stood inside
  // a Constraints element.
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING, EKS.EIER EIER WHERE TING.EIER_ID=EIER.EIER_ID "
                                "AND TING.EIER_ID IS NULL AND upper(EIER.ETTERNAVN) = 'O''NEIL'"));
  EXPECT_EQ(sqlStateOf(*demo->session, sql), QString());
}

TEST_F(QueryXMLTest, StoredSQLInAValueStaysData) {
  // A tampered document: a number constraint whose value is SQL, a range whose ends are SQL.
  const QString normal = QStringLiteral(
      "<Query><Node ID=\"1\" TableID=\"12\"/><Constraints><Constraint Type=\"Normal\"><Value>1 OR 1=1</Value>"
      "<FieldRef NodeID=\"1\" FieldID=\"105\"/></Constraint></Constraints></Query>");
  // AAR is a number field, so the value is checked as a number and refused as a whole; the leading
  // 1 does not save it.
  EXPECT_EQ(errorOf([&] { BuildSQLFromQueryXML(demo->model, 12, normal); }), QStringLiteral("Ugyldig tall: 1 OR 1=1"));
  const QString range = QStringLiteral(
      "<Query><Node ID=\"1\" TableID=\"12\"/><Constraints><Constraint Type=\"Range\"><Value>a' OR 'x'='x..z</Value>"
      "<FieldRef NodeID=\"1\" FieldID=\"108\"/></Constraint><Constraint Type=\"InSubQuery\"><Value>select ting_id from eks.ting</Value>"
      "<FieldRef NodeID=\"1\" FieldID=\"100\"/></Constraint></Constraints></Query>");
  TOxaQueryBuilder other(demo->model, demo->ting);
  // Loading takes the values as they are. The refusal comes later, from GetSQL, so a document with
  // a bad value can still be opened.
  other.LoadFromXML(range);
  // The conditions are read one by one, not through the builder's GetSQL, so the aliases have to
  // be prepared first.
  other.SetPreparationLevel(2);
  // The text is split at the two dots into a' OR 'x'='x and z. Each end becomes its own literal
  // with its quotes doubled, so the statement still has a single BETWEEN.
  EXPECT_EQ(other.GetConstraints()->GetItem(0)->GetSQL(),
            QStringLiteral("TING.KODE BETWEEN 'a'' OR ''x''=''x' AND 'z'"));
  // A key list read from XML does not get the permission to hold a statement, which a caller in
  // the program can give through the constructor. A stored SELECT is therefore refused like any
  // other invalid list.
  EXPECT_EQ(errorOf([&] { other.GetConstraints()->GetItem(1)->GetSQL(); }),
            QStringLiteral("Ugyldig nøkkelliste: select ting_id from eks.ting"));
}

// The statement selects the key of the table given by ID, and the owner tables stay out of FROM
// because no constraint uses them.
TEST_F(QueryXMLTest, BuildSQLFromQueryXMLSelectsTheKey) {
  builder->GetConstraints()->Add(
      std::make_shared<TOxaSimpleStringConstraint>(thing, QStringLiteral("S%"), thingField("TITTEL")));
  const QString sql = BuildSQLFromQueryXML(demo->model, 12, builder->SaveToXML());
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING WHERE upper(TING.TITTEL) LIKE 'S%'"));
  EXPECT_EQ(firstColumn(*demo->session, sql + QStringLiteral(" ORDER BY 1")),
            firstColumn(*demo->session,
                        QStringLiteral("select ting_id from eks.ting where upper(tittel) like 'S%' order by 1")));
  // An unknown table ID is reported by its number, although the document itself is valid and names
  // table 12.
  EXPECT_EQ(errorOf([&] { BuildSQLFromQueryXML(demo->model, 999, builder->SaveToXML()); }),
            QStringLiteral("Klarte ikke finne metatabell med id: 999"));
}

TEST_F(QueryXMLTest, ReadingErrors) {
  struct Case {
    QString xml;
    QString error;  // a part of the message
  };
  // A valid tree, the thing as node 1 and the owner as node 2, shared by the cases about
  // constraints so that each of them fails for its own reason and not for a missing node.
  const QString node = QStringLiteral("<Node ID=\"1\" TableID=\"12\"><Node ID=\"2\" TableID=\"40\"/></Node>");
  // The order of the checks shows in the cases: a missing or unknown Type is reported even though
  // FieldRef is missing too. The "Ikke entyding" message covers too few elements as well as too
  // many: two Values in one case, no FieldRef in another. Field 401 exists, but in EIER, so it is
  // refused on node 1. For nodes, a table that exists but is no child of the root gives another
  // message than a table that is gone from the model.
  const QList<Case> cases = {
      {"<Query><Constraint Type=\"String\"><Value>x</Value><FieldRef NodeID=\"1\" FieldID=\"102\"/></Constraint></Query>",
       "Manglet Rotnode element"},
      {"<Query>" + node + "<Constraint><Value>x</Value></Constraint></Query>",
       "Constraint type i <Constraint> element mangler Type attributt."},
      {"<Query>" + node + "<Constraint Type=\"Fuzzy\"><Value>x</Value></Constraint></Query>",
       "Constraint type \"Fuzzy\" i <Constraint> element er ukjent."},
      {"<Query>" + node +
           "<Constraint Type=\"String\"><Value>x</Value><Value>y</Value><FieldRef NodeID=\"1\" FieldID=\"102\"/></Constraint></Query>",
       "Ikke entyding <Value> element i <Constraint>"},
      {"<Query>" + node + "<Constraint Type=\"String\"><Value>x</Value></Constraint></Query>",
       "Ikke entyding <FieldRef> element i <Constraint>"},
      {"<Query>" + node +
           "<Constraint Type=\"String\"><Value>x</Value><FieldRef FieldID=\"102\"/></Constraint></Query>",
       "Manglende NodeID i <FieldRef> element"},
      {"<Query>" + node +
           "<Constraint Type=\"String\"><Value>x</Value><FieldRef NodeID=\"abc\" FieldID=\"102\"/></Constraint></Query>",
       "'abc' is not a valid integer value"},
      {"<Query>" + node +
           "<Constraint Type=\"String\"><Value>x</Value><FieldRef NodeID=\"5\" FieldID=\"102\"/></Constraint></Query>",
       "Klarte ikke avbilde nodeID=5 til gjeldende node"},
      {"<Query>" + node +
           "<Constraint Type=\"String\"><Value>x</Value><FieldRef NodeID=\"1\" FieldID=\"401\"/></Constraint></Query>",
       "Klarte ikke finne felt med ID=401 i tabellnoden: EKS.TING"},
      {"<Query><Node ID=\"1\" TableID=\"12\"><Node ID=\"2\" TableID=\"12\"/></Node></Query>", "Fant ikke metaTabell"},
      {"<Query><Node ID=\"1\" TableID=\"12\"><Node ID=\"2\" TableID=\"99999\"/></Node></Query>",
       "Tabell med ID: 99999 finnes ikke lenger. (Innlesing av XML Layout)"},
  };
  for (const auto& c : cases) {
    // A new builder for each case, since a load that fails midway may leave part of the document
    // behind.
    TOxaQueryBuilder other(demo->model, demo->ting);
    const QString error = errorOf([&] { other.LoadFromXML(c.xml); });
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString() << "\n expected " << c.error.toStdString();
  }
}

}  // namespace
