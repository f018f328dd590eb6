// The table-node tree: expansion over foreign keys, numbering, aliases, captions and join
// conditions, checked against the example application and run on its tables.
#include "QuerySystemTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// The tests grow a tree in two ways: a query builder follows the foreign keys from its root table
// by itself, while a bare root gets its children one at a time through GetChildNodeForTable. Every
// child holds a join to its parent, and the key, caption and SQL condition are checked through
// that join. Aliases and conditions are read after the builder has been prepared, and one test
// runs the conditions on the example tables.
class TableNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
  }
  DemoModel* demo = nullptr;
};

TEST_F(TableNodesTest, ThingsExpandToBothOwnerKeysNumberedInPreOrder) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  auto nodes = builder.GetTableNodes();
  // Stops the test on a wrong count, since the items are fetched by index below.
  ASSERT_EQ(nodes->Count(), 3);
  EXPECT_EQ(nodes->GetItem(0)->GetTable(), demo->ting);
  EXPECT_EQ(nodes->GetItem(1)->GetTable(), demo->eier);
  // The tree has one node for each foreign key, not one for each table, so the owner table appears
  // twice.
  EXPECT_EQ(nodes->GetItem(2)->GetTable(), demo->eier);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes->GetItem(i)->GetNodeID(), i + 1);
  EXPECT_EQ(nodes->GetItem(1)->GetParentNode(), nodes->GetItem(0));
  // The owner key is met first, then the previous owner's.
  EXPECT_EQ(nodes->GetItem(1)->GetJoinToParent()->GetForeignKey()->NAVN(), QStringLiteral("TING_EIER"));
  EXPECT_EQ(nodes->GetItem(2)->GetJoinToParent()->GetForeignKey()->NAVN(), QStringLiteral("TING_FORRIGE_EIER"));
}

TEST_F(TableNodesTest, TheTableReachedTwiceGetsNumberedAliasesAndJoinsRunOnTheDatabase) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  // Raised before the aliases and the join conditions are read.
  builder.SetPreparationLevel(2);
  auto nodes = builder.GetTableNodes();
  EXPECT_EQ(nodes->GetItem(0)->GetAlias(), QStringLiteral("TING"));
  EXPECT_EQ(nodes->GetItem(1)->GetAlias(), QStringLiteral("EIER"));
  // The first node on a table keeps the plain name and the second gets the number 2. With a shared
  // alias, both conditions would speak of the same owner row.
  EXPECT_EQ(nodes->GetItem(2)->GetAlias(), QStringLiteral("EIER2"));
  auto owner = nodes->GetItem(1)->GetJoinToParent();
  auto previous = nodes->GetItem(2)->GetJoinToParent();
  EXPECT_EQ(owner->GetSQL(), QStringLiteral("TING.EIER_ID=EIER.EIER_ID"));
  EXPECT_EQ(previous->GetSQL(), QStringLiteral("TING.FORRIGE_EIER_ID=EIER2.EIER_ID"));
  // An outer join is said by the FROM part, so the condition stays the same.
  owner->SetOuterJoin(true);
  EXPECT_EQ(owner->GetSQL(), QStringLiteral("TING.EIER_ID=EIER.EIER_ID"));
  // Thing 1 belongs to Olsen and belonged to Hansen before.
  const QStringList names = firstColumn(
      *demo->session,
      QStringLiteral("SELECT EIER.ETTERNAVN || '/' || EIER2.ETTERNAVN FROM EKS.TING TING, EKS.EIER EIER, "
                     "EKS.EIER EIER2 WHERE ") +
          owner->GetSQL() + QStringLiteral(" AND ") + previous->GetSQL() + QStringLiteral(" AND TING.TING_ID = 1"));
  // The order is the point: with the two aliases swapped the query would still run, but give
  // Hansen/Olsen.
  EXPECT_EQ(names, QStringList{QStringLiteral("Olsen/Hansen")});
}

TEST_F(TableNodesTest, CaptionsComeFromTheKeyForwardsAndFromTheTableOtherwise) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  auto nodes = builder.GetTableNodes();
  EXPECT_EQ(nodes->GetItem(0)->GetCaption(), QStringLiteral("Ting"));
  // This node and the next share a table, so a caption taken from the table could not tell them
  // apart.
  EXPECT_EQ(nodes->GetItem(1)->GetCaption(), QStringLiteral("Eigar"));
  EXPECT_EQ(nodes->GetItem(2)->GetCaption(), QStringLiteral("Førre eigar"));
}

TEST_F(TableNodesTest, ARootWithoutUsableKeysIsAloneAndNumberedOne) {
  TOxaQueryBuilder builder(demo->model, demo->eier);
  // Things refer to owners, but the builder does not follow that key backwards. The root itself
  // still counts as a node.
  ASSERT_EQ(builder.GetTableNodes()->Count(), 1);
  EXPECT_EQ(builder.GetRootNode()->GetNodeID(), 1);
}

TEST_F(TableNodesTest, ChildForTableReusesAChildOrTheParentAndMakesOneOtherwise) {
  // A bare root is not expanded: the child count is one after the call below, although two keys
  // lead from things to owners.
  auto root = TOxaTableNode::CreateRoot(demo->ting);
  auto made = root->GetChildNodeForTable(demo->eier, false);
  EXPECT_EQ(made->GetTable(), demo->eier);
  EXPECT_EQ(root->GetChildNodes()->Count(), 1);
  EXPECT_EQ(root->GetChildNodeForTable(demo->eier, true), made);
  // Looks upwards too, so going back to things gives the root and not a new node beneath the
  // owner.
  EXPECT_EQ(made->GetChildNodeForTable(demo->ting, true), root) << "the parent has the table";
}

TEST_F(TableNodesTest, NoKeyBetweenTablesIsThePlainError) {
  // Here the owner is the root and the things are the child, so a child can be made against the
  // direction of the key.
  auto root = TOxaTableNode::CreateRoot(demo->eier);
  // No key links things with things.
  auto child = root->GetChildNodeForTable(demo->ting, false);
  const QString error = errorOf([&] { child->GetChildNodeForTable(child->GetTable(), false); });
  EXPECT_EQ(error, QStringLiteral("Ingen fremmednøkkel mellom EKS.TING og EKS.TING"));
}

TEST_F(TableNodesTest, FindByForeignKeyFindsTheChildOfThatKeyAndAddNewFieldPairRefuses) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  auto root = builder.GetRootNode();
  // Both children stand on the owner table, so a search by table could not single out the second
  // one; the key can.
  auto* key = builder.GetTableNodes()->GetItem(2)->GetJoinToParent()->GetForeignKey();
  EXPECT_EQ(root->GetChildNodes()->FindByForeignKey(key), builder.GetTableNodes()->GetItem(2));
  // A join built on a foreign key takes its field pairs from that key, so adding one by hand is
  // refused.
  const QString error = errorOf(
      [&] { root->GetChildNodes()->GetItem(0)->GetJoinToParent()->AddNewFieldPair(nullptr, nullptr); });
  EXPECT_TRUE(error.contains(QStringLiteral("not meant to be called."))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("TOxaTableJoin_ForeignKey.AddNewFieldPair"))) << error.toStdString();
}

TEST_F(TableNodesTest, OptionalJoinsFollowTheMandatoryFlagOfTheFromField) {
  // Optional matters to the result: a plain join would drop each thing whose EIER_ID is null.
  TOxaQueryBuilder builder(demo->model, demo->ting);
  // EIER_ID of a thing is not mandatory: a thing may lack an owner.
  EXPECT_TRUE(builder.GetTableNodes()->GetItem(1)->GetJoinToParent()->IsOptional());
}

TEST_F(TableNodesTest, DisposeBreaksTheLinks) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  // Held in a pointer of its own, because after Dispose the child can no longer be reached through
  // the root.
  auto child = builder.GetTableNodes()->GetItem(1);
  builder.GetRootNode()->Dispose();
  // The builder still hands out the root; what is gone is its list of children, and the child's
  // links to parent and join.
  EXPECT_EQ(builder.GetRootNode()->GetChildNodes(), nullptr);
  EXPECT_EQ(child->GetParentNode(), nullptr);
  EXPECT_EQ(child->GetJoinToParent(), nullptr);
}

}  // namespace
