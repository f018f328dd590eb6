// Field layouts: the Layout document, its round trip, sorting, and the errors of reading.
#include "QuerySystemTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Builds field layouts over the demo model and checks the XML they write, what they read back, how
// they sort and how a query builder uses them. The table nodes come from one query builder, and
// the layout hangs on that builder's root, so nodes can be compared by pointer. A test fills the
// layout through add, or loads it from text, and then looks at its entries, its saved document or
// the SQL built from it.
class FieldLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
    builder = std::make_unique<TOxaQueryBuilder>(demo->model, demo->ting);
    root = builder->GetRootNode();
    // Items 1 and 2 both stand for the owner table, joined through EIER_ID and FORRIGE_EIER_ID. A
    // saved document writes item 2 as Node ID 3.
    owner = builder->GetTableNodes()->GetItem(1);
    previous = builder->GetTableNodes()->GetItem(2);
    layout = CreateFieldLayout(demo->model);
    layout->SetRootNode(root);
  }
  std::shared_ptr<IOxaMetaData_FieldInLayout> add(const IOxaTableNodePtr& node, const char* name,
                                                  int order = kNoDisplayOrder) {
    std::shared_ptr<IOxaMetaData_FieldInLayout> entry;
    // AddNew hands back the entry that already sits in the list, so later setters, such as
    // SetWidth on the returned pointer, change the layout itself.
    layout->GetFields()->AddNew(entry);
    entry->SetTableNode(node);
    entry->SetField(node->GetTable()->MustFindFieldByName(QString::fromLatin1(name)));
    entry->SetDisplayOrder(order);
    return entry;
  }
  DemoModel* demo = nullptr;
  std::unique_ptr<TOxaQueryBuilder> builder;
  IOxaTableNodePtr root, owner, previous;
  std::shared_ptr<IOxaMetaData_FieldLayout> layout;
};

// The owner node, ID 2, is missing from the document because no entry uses it. Entries come in the
// order added, and AAR, which has no display order, gets no DisplayOrder attribute.
TEST_F(FieldLayoutTest, TheDocumentWritesUsedNodesAndFields) {
  add(root, "TITTEL", 1);
  add(previous, "ETTERNAVN", 2)->SetWidth(80);
  add(root, "AAR");
  EXPECT_EQ(layout->SaveToXML(),
            QStringLiteral("<Layout>\r\n"
                           "   <Node ID=\"1\" TableID=\"12\">\r\n"
                           "      <Node ID=\"3\" TableID=\"40\">\r\n"
                           "      </Node>\r\n"
                           "   </Node>\r\n"
                           "   <Fields>\r\n"
                           "      <Field ID=\"102\" Node=\"1\" DisplayOrder=\"1\"/>\r\n"
                           "      <Field ID=\"401\" Node=\"3\" Width=\"80\" DisplayOrder=\"2\"/>\r\n"
                           "      <Field ID=\"105\" Node=\"1\"/>\r\n"
                           "   </Fields>\r\n"
                           "</Layout>"));
  // Written twice with the kept writer: the same text.
  EXPECT_EQ(layout->SaveToXML(), layout->SaveToXML());
}

// Width is written but not read: 80 goes out and comes back as 0, so a second save equals the
// first text without that attribute.
TEST_F(FieldLayoutTest, RoundTripGivesTheSameEntriesWithoutWidth) {
  add(root, "TITTEL", 1);
  add(previous, "ETTERNAVN", 2)->SetWidth(80);
  add(owner, "FORNAVN");
  const QString xml = layout->SaveToXML();
  auto other = CreateFieldLayout(demo->model);
  // With the builder's root set before loading, the loaded entries point to the builder's own
  // nodes, not to copies.
  other->SetRootNode(root);
  other->LoadFromXML(xml);
  auto fields = other->GetFields();
  ASSERT_EQ(fields->Count(), 3);
  EXPECT_EQ(fields->GetItem(1)->GetTableNode(), previous);
  EXPECT_EQ(fields->GetItem(1)->GetWidth(), 0);
  EXPECT_EQ(fields->GetItem(2)->GetTableNode(), owner);
  EXPECT_EQ(fields->GetItem(2)->GetDisplayOrder(), kNoDisplayOrder);
  EXPECT_EQ(other->SaveToXML(), QString(xml).replace(QStringLiteral(" Width=\"80\""), QString()));

  // The layout drives the builder's columns; the statement runs.
  builder->SetFieldLayout(other);
  // The columns follow the entry order, and the key TING_ID is added last although no entry asks
  // for it. EIER2 is the previous owner.
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql,
            QStringLiteral(
                "SELECT TING.TITTEL, EIER2.ETTERNAVN, EIER.FORNAVN, TING.TING_ID FROM EKS.TING TING, EKS.EIER EIER2, "
                "EKS.EIER EIER WHERE TING.EIER_ID=EIER.EIER_ID AND "
                "TING.FORRIGE_EIER_ID=EIER2.EIER_ID"));
  EXPECT_EQ(sqlStateOf(*demo->session, sql), QString());
}

// KODE and BILDE share order 2 and are added in reverse name order, so only the name can put BILDE
// first. AAR has no order and comes last, after TITTEL with 5.
TEST_F(FieldLayoutTest, SortingByOrderThenByName) {
  add(root, "TITTEL", 5);
  add(root, "AAR");
  add(root, "KODE", 2);
  add(root, "BILDE", 2);
  auto fields = layout->GetFields();
  fields->SortByDisplayOrder();
  QStringList names;
  for (int i = 0; i < fields->Count(); ++i) names << fields->GetItem(i)->GetField()->NAVN();
  EXPECT_EQ(names, (QStringList{"BILDE", "KODE", "TITTEL", "AAR"}));
}

// The special words match by exact case: ".PK." gives 1, while ".pk." is taken like a column name
// and gives 2.
TEST_F(FieldLayoutTest, SortingKinds) {
  const QList<QPair<QString, int>> cases = {{"", 0}, {".NONE.", 0}, {".PK.", 1}, {".pk.", 2}, {"TITTEL", 2}};
  for (const auto& [sorting, kind] : cases) {
    layout->SetSorting(sorting);
    EXPECT_EQ(layout->GetSortingKind(), kind) << sorting.toStdString();
  }
}

TEST_F(FieldLayoutTest, UnknownNodesAndFieldsAreSkippedAndMissingPartsRaise) {
  auto fields = layout->GetFields();
  // Field 102 names node 4, which the document does not declare, and 999 is no known field; both
  // are dropped without an error. Field 105 stays, its empty DisplayOrder read as no order rather
  // than 0.
  layout->LoadFromXML(QStringLiteral("<Layout><Node ID=\"1\" TableID=\"12\"/><Fields><Field ID=\"102\" Node=\"4\"/>"
                                     "<Field ID=\"999\" Node=\"1\"/><Field ID=\"105\" Node=\"1\" DisplayOrder=\"\"/>"
                                     "</Fields></Layout>"));
  ASSERT_EQ(fields->Count(), 1);
  EXPECT_EQ(fields->GetItem(0)->GetField()->NAVN(), QStringLiteral("AAR"));
  EXPECT_EQ(fields->GetItem(0)->GetDisplayOrder(), kNoDisplayOrder);

  struct Case {
    QString xml;
    QString error;
  };
  // Each document lacks one required part or holds a wrong element. An absent attribute raises,
  // unlike an unknown value in a present one.
  const QList<Case> cases = {
      {"<Layout><Fields/></Layout>", "Manglet Rotnode element"},
      {"<Layout><Node TableID=\"12\"/></Layout>", "Node element må ha ID"},
      {"<Layout><Node ID=\"1\"><Field/></Node></Layout>", "Forventet <Node> element."},
      {"<Layout><Node ID=\"1\"><Node ID=\"2\"/></Node></Layout>", "Manglende TableID attribute i <Node>"},
      {"<Layout><Node ID=\"1\"/><Fields><Field ID=\"102\"/></Fields></Layout>", "Manglende Node for <Field> element"},
      {"<Layout><Node ID=\"1\"/><Fields><Field Node=\"1\"/></Fields></Layout>", "Manglende ID for <Field> element"},
  };
  for (const auto& c : cases) {
    const QString error = errorOf([&] { layout->LoadFromXML(c.xml); });
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
  }
  // A layout without entries writes no Node at all.
  layout->GetFields()->Clear();
  EXPECT_EQ(layout->SaveToXML(), QStringLiteral("<Layout>\r\n   <Fields>\r\n   </Fields>\r\n</Layout>"));
}

// The copied entries are new objects on the same nodes, and they keep the width that the XML round
// trip drops. A lookup needs both node and field to match, so field 102 is found under root but
// not under owner.
TEST_F(FieldLayoutTest, CloneCopiesEveryEntry) {
  add(root, "TITTEL", 3)->SetWidth(10);
  auto copy = layout->GetFields()->Clone();
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_NE(copy->GetItem(0), layout->GetFields()->GetItem(0));
  EXPECT_EQ(copy->GetItem(0)->GetWidth(), 10);
  EXPECT_EQ(copy->GetItem(0)->GetDisplayOrder(), 3);
  EXPECT_EQ(copy->IndexOf(root.get(), demo->ting->MustFindFieldByName(QStringLiteral("TITTEL"))), 0);
  EXPECT_TRUE(copy->Contains(root.get(), 102));
  EXPECT_FALSE(copy->Contains(owner.get(), 102));
}

}  // namespace
