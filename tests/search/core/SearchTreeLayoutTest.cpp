// Search-tree and init layouts: the stored example read from the database and written back, the
// default layout of a node tree, values with awkward characters, and the init layout's pruning.
#include "QuerySystemTestSupport.h"

#include "OXA_SearchTreeLayout.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test works on a fresh query builder over the thing table of the shared demo model. A layout
// is made in one of two ways: from the root node, which gives it groups and fields at once, or
// from the model, after which a load call with the root fills it from the database or from XML.
// Groups and fields are then reached by index, so the checks depend on the order in which the tree
// and its fields are built. Writing the layout and comparing the text closes the circle.
class SearchTreeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
    builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
    root = builder->GetRootNode();
    // Item 0 is the root, and an item's NodeID is its index plus one. In the XML of these tests
    // the owner is therefore NodeID 2 and the previous owner NodeID 3, both over table 40.
    owner = builder->GetTableNodes()->GetItem(1);
    previous = builder->GetTableNodes()->GetItem(2);
  }
  // Lets written XML be compared with literals that use a bare line feed. The text is taken by
  // value because replace changes the string it is called on.
  static QString lf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  IOxaTableNodePtr root, owner, previous;
};

// Must match the layout stored under ID 10 character for character, line ends aside. It names
// nodes 1 and 2 but not the previous owner, so a stored layout may cover just a part of the tree.
// Field 100 has neither title nor value and is written as a closed element, while field 102
// carries both.
const char* const kStoredExample = "<SearchTreeLayout>\n"
                                   "   <DataModel>\n"
                                   "      <Node ID=\"1\" TableID=\"12\">\n"
                                   "         <Node ID=\"2\" TableID=\"40\">\n"
                                   "         </Node>\n"
                                   "      </Node>\n"
                                   "   </DataModel>\n"
                                   "   <CustomSearchLayout>\n"
                                   "      <Group>\n"
                                   "         <Field ID=\"100\" NodeID=\"1\"/>\n"
                                   "         <Field ID=\"102\" NodeID=\"1\" Title=\"Tittel\">Sverd</Field>\n"
                                   "         <Group Title=\"Eigar\">\n"
                                   "            <Field ID=\"401\" NodeID=\"2\"/>\n"
                                   "         </Group>\n"
                                   "      </Group>\n"
                                   "   </CustomSearchLayout>\n"
                                   "</SearchTreeLayout>";

TEST_F(SearchTreeLayoutTest, TheStoredExampleLoadsFromTheDatabaseAndWritesBackTheSame) {
  TOxaSearchTreeLayout layout(demo->model);
  layout.LoadFromDatabase(root, 10);
  auto group = layout.GetRootGroup();
  ASSERT_EQ(group->GetFields().size(), 2);
  EXPECT_EQ(group->GetField(1)->GetValue(), QStringLiteral("Sverd"));
  // The marker is not part of the stored title: the XML says Tittel and the display adds the
  // ending. Field 0 has no title in the XML, yet it still shows one, and without the marker.
  EXPECT_EQ(group->GetField(1)->GetDisplayTitle(), QStringLiteral("Tittel (%)"));
  EXPECT_EQ(group->GetField(0)->GetDisplayTitle(), QStringLiteral("Id"));
  ASSERT_EQ(group->GetGroups().size(), 1);
  // Compares node pointers, not table names. Loading has to map NodeID 2 onto the node already in
  // the builder's tree, or the field could not be used for a constraint in that builder.
  EXPECT_EQ(group->GetGroup(0)->GetField(0)->GetNodeField()->GetTableNode(), owner);
  EXPECT_EQ(lf(layout.GetXML()), QString::fromUtf8(kStoredExample));
  EXPECT_EQ(errorOf([&] { layout.LoadFromDatabase(root, 987654); }),
            QStringLiteral("Fant ikke søkeoppsett med ID=987654"));

  // The preset value becomes a constraint that runs.
  builder->SetPreparationLevel(1);
  // The group was fetched before the failed load above and is still used here.
  auto field = group->GetField(1);
  builder->GetConstraints()->Add(
      builder->GetConstraints()->CreateFromText(field->GetNodeField().get(), field->GetValue()));
  // Only thing 1 has the title Sverd, so a constraint that was lost on the way would show as more
  // rows.
  EXPECT_EQ(firstColumn(*demo->session, builder->GetSQL()), QStringList{QStringLiteral("1")});
}

TEST_F(SearchTreeLayoutTest, TheDefaultLayoutMirrorsTheTree) {
  TOxaSearchTreeLayout layout(root);
  auto group = layout.GetRootGroup();
  QStringList names;
  for (const auto& f : group->GetFields()) names << f->GetNodeField()->GetField()->NAVN();
  // Both owner keys have a pick list, so they stay.
  EXPECT_EQ(names,
            (QStringList{"TING_ID", "TITTEL", "BILDE", "EIER_ID", "FORRIGE_EIER_ID", "AAR", "DATO", "VEKT", "KODE"}));
  // One group for each child node. Both groups stand on the same table, so their titles and nodes
  // are what tell them apart.
  ASSERT_EQ(group->GetGroups().size(), 2);
  EXPECT_EQ(group->GetGroup(0)->GetTitle(), QStringLiteral("Eigar"));
  EXPECT_EQ(group->GetGroup(1)->GetTitle(), QStringLiteral("Førre eigar"));
  EXPECT_EQ(group->GetGroup(1)->GetField(0)->GetNodeField()->GetTableNode(), previous);
}

TEST_F(SearchTreeLayoutTest, AwkwardValuesAndTitlesSurviveTheRoundTrip) {
  TOxaSearchTreeLayout layout(root);
  auto group = layout.GetRootGroup();
  // Mixes the characters XML reserves with letters outside ASCII. Left unescaped, the ampersand or
  // the opening bracket would break the document.
  const QString value = QStringLiteral("a&b<c>\"d'e Ærøy 東京");
  group->GetField(1)->SetValue(value);
  // A title is written as an attribute, where a bare double quote would end the value early. A
  // field's value is element text, so the two need separate checks.
  group->GetField(1)->SetTitle(QStringLiteral("T&<\"'ø"));
  group->GetGroup(1)->SetTitle(QStringLiteral("Før \"gamal\" & 'ny'"));
  group->GetGroup(1)->GetField(1)->SetValue(QStringLiteral("  Ола  "));
  const QString xml = layout.GetXML();

  // Made from the model and not from the root, so that what it holds afterwards comes from the XML
  // just written.
  TOxaSearchTreeLayout other(demo->model);
  other.LoadFromXML(root, xml);
  auto read = other.GetRootGroup();
  EXPECT_EQ(read->GetField(1)->GetValue(), value);
  EXPECT_EQ(read->GetField(1)->GetTitle(), QStringLiteral("T&<\"'ø"));
  EXPECT_EQ(read->GetGroup(1)->GetTitle(), QStringLiteral("Før \"gamal\" & 'ny'"));
  EXPECT_EQ(read->GetGroup(1)->GetField(1)->GetValue(), QStringLiteral("Ола")) << "values are trimmed on reading";
  EXPECT_EQ(read->GetGroup(1)->GetField(1)->GetNodeField()->GetTableNode(), previous);
  // A second writing gives the same text apart from the trimmed value. The copy is needed because
  // replace works in place and xml is const.
  EXPECT_EQ(other.GetXML(), QString(xml).replace(QStringLiteral("  Ола  "), QStringLiteral("Ола")));
}

TEST_F(SearchTreeLayoutTest, InitLayoutsWriteOnlyFilledInFieldsAndTheirNodes) {
  TOxaInitObjectLayout layout(root);
  EXPECT_EQ(layout.GetXML(), QString()) << "nothing filled in";
  // Group 1 is the previous owner and its field 2 has ID 402. In the text below, node 1 and the
  // outer group stay as ancestors although they hold no filled-in field, the unused owner node 2
  // is gone, and the previous owner keeps NodeID 3: numbers are not closed up after pruning.
  layout.GetRootGroup()->GetGroup(1)->GetField(2)->SetValue(QStringLiteral("Kari"));
  EXPECT_EQ(lf(layout.GetXML()), QStringLiteral("<SearchTreeLayout>\n"
                                                "   <DataModel>\n"
                                                "      <Node ID=\"1\" TableID=\"12\">\n"
                                                "         <Node ID=\"3\" TableID=\"40\">\n"
                                                "         </Node>\n"
                                                "      </Node>\n"
                                                "   </DataModel>\n"
                                                "   <CustomSearchLayout>\n"
                                                "      <Group>\n"
                                                "         <Group Title=\"Førre eigar\">\n"
                                                "            <Field ID=\"402\" NodeID=\"3\">Kari</Field>\n"
                                                "         </Group>\n"
                                                "      </Group>\n"
                                                "   </CustomSearchLayout>\n"
                                                "</SearchTreeLayout>"));
  EXPECT_EQ(layout.GetStorageName(), QStringLiteral("V_SKJEMA__INIT_OPPSETT__SOM_SO"));
}

TEST_F(SearchTreeLayoutTest, ReadingRulesAndErrors) {
  // One layout is loaded again and again, and each load replaces what the last one left. The outer
  // element may have any name, and the node need not sit inside a DataModel element.
  TOxaSearchTreeLayout layout(demo->model);
  // The root group's title is ignored; a missing CustomSearchLayout gives no fields.
  layout.LoadFromXML(root, QStringLiteral("<X><Node ID=\"1\" TableID=\"12\"/><CustomSearchLayout><Group Title=\"R\">"
                                          "<Field ID=\"102\" NodeID=\"1\">x</Field></Group></CustomSearchLayout></X>"));
  EXPECT_EQ(layout.GetRootGroup()->GetTitle(), QString());
  EXPECT_EQ(layout.GetRootGroup()->GetFields().size(), 1);
  layout.LoadFromXML(root, QStringLiteral("<X><Node ID=\"1\" TableID=\"12\"/></X>"));
  // The field from the load before must be gone, not kept.
  EXPECT_EQ(layout.GetRootGroup()->GetFields().size(), 0);
  // Blank text counts as an empty layout and not as an error, unlike a document without a root
  // node, which is the first case below.
  layout.LoadFromXML(root, QStringLiteral("   "));
  EXPECT_EQ(layout.GetRootGroup()->GetFields().size(), 0);

  const QString node = QStringLiteral("<Node ID=\"1\" TableID=\"12\"/>");
  // Each document has a single fault, so the message can come from nothing else. The first lacks
  // the node; the others include it and fail further in. NodeID 4 fails because the XML maps only
  // node 1.
  const QList<QPair<QString, QString>> cases = {
      {"<X><CustomSearchLayout/></X>", "Manglet Rotnode element"},
      {"<X>" + node + "<CustomSearchLayout><Group><Field ID=\"102\"/></Group></CustomSearchLayout></X>",
       "Field elementer i søketreLayouts må ha NodeID"},
      {"<X>" + node + "<CustomSearchLayout><Group><Field NodeID=\"1\"/></Group></CustomSearchLayout></X>",
       "Field elementer i søketreLayouts må ha ID verdi"},
      {"<X>" + node + "<CustomSearchLayout><Group><Field ID=\"102\" NodeID=\"4\"/></Group></CustomSearchLayout></X>",
       "NodeID = 4 ble ikke funnet i mappingen til TabellNode-objekter."},
      {"<X>" + node + "<CustomSearchLayout><Group><Field ID=\"9\" NodeID=\"1\"/></Group></CustomSearchLayout></X>",
       "Fant ikke field objekt for FieldID=9"},
      {"<X>" + node + "<CustomSearchLayout><Group><Felt/></Group></CustomSearchLayout></X>",
       "Ukjent element-type under innlesing av SøketreLayout (Group): Felt"},
  };
  for (const auto& [xml, error] : cases) {
    const QString got = errorOf([&] { layout.LoadFromXML(root, xml); });
    EXPECT_TRUE(got.contains(error)) << got.toStdString();
  }
}

TEST_F(SearchTreeLayoutTest, RemoveFieldMarker) {
  auto* surname = demo->eier->MustFindFieldByName(QStringLiteral("ETTERNAVN"));
  auto* year = demo->ting->MustFindFieldByName(QStringLiteral("AAR"));
  EXPECT_EQ(RemoveFieldMarker(surname, QStringLiteral("Etternavn (%)")), QStringLiteral("Etternavn"));
  EXPECT_EQ(RemoveFieldMarker(surname, QStringLiteral("Etternavn")), QStringLiteral("Etternavn"));
  // Only a marker at the very end is taken off; one inside the text belongs to the title.
  EXPECT_EQ(RemoveFieldMarker(surname, QStringLiteral("Etter (%) navn")), QStringLiteral("Etter (%) navn"));
  // For this field the marker stays even at the end, so the field decides whether it is removed.
  // The outer spaces go in either case.
  EXPECT_EQ(RemoveFieldMarker(year, QStringLiteral(" År (%) ")), QStringLiteral("År (%)"));
}

}  // namespace
