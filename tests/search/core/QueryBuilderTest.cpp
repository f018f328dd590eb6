// The query builder: the statements of the example of things and owners, checked as text and run
// on the demo database, and the level machine.
#include "Exception.h"
#include "QuerySystemTestSupport.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// Gives these tests a suite name of their own; the builder, its nodes and the helpers come from
// the base fixture.
class QueryBuilderTest : public ThingsBuilderTest {};

// The owner is in no column, yet its constraint brings EKS.EIER into FROM together with the join.
// The pattern "ols%" is put in upper case to match the upper() around the column, the picture goes
// through a database function, and the key column is added last because the layout doesn't list
// it.
TEST_F(QueryBuilderTest, RowIdLayoutPictureStringConstraintAndKeyOrder) {
  builder->SetFieldLayout(layout({{rootNode, thingField("TITTEL")}, {rootNode, thingField("BILDE")}}));
  builder->SetIncludeRowID(true);
  builder->SetOrderByMode(1);
  // Must come before the constraint is added, since entering level 1 empties the constraints.
  builder->SetPreparationLevel(1);
  builder->GetConstraints()->Add(
      std::make_shared<TOxaSimpleStringConstraint>(ownerNode, QStringLiteral("ols%"), ownerField("ETTERNAVN")));
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral(
                     "SELECT TING.TING_ID::text AS ROWID, TING.TITTEL, oxa_felles.listebilde(TING.BILDE) AS BILDE, "
                     "TING.TING_ID FROM EKS.EIER EIER, EKS.TING TING WHERE TING.EIER_ID=EIER.EIER_ID AND "
                     "upper(EIER.ETTERNAVN) LIKE 'OLS%' ORDER BY TING.TING_ID"));
  // Olsen owns things 1 and 15, Olsvik thing 7.
  EXPECT_EQ(firstColumn(*demo->session, sql), (QStringList{"1", "7", "15"}));
  // Both nodes are joined inwards, in the order in which they stand in FROM: the constrained owner
  // first, then the root.
  EXPECT_EQ(builder->GetInnerNodes()->Count(), 2);
  EXPECT_EQ(builder->GetInnerNodes()->GetItem(0), ownerNode);
  EXPECT_EQ(builder->GetInnerNodes()->GetItem(1), rootNode);
}

// The same layout is built with and without outer joins. With nothing constrained, the owner only
// supplies a column, so it may be left joined and the result has one row per thing; the plain join
// loses things whose EIER_ID is null.
TEST_F(QueryBuilderTest, OuterJoinsWithoutConstraintsKeepThingsWithoutOwner) {
  builder->SetFieldLayout(layout({{rootNode, thingField("TITTEL")}, {ownerNode, ownerField("ETTERNAVN")}}));
  builder->SetUseOuterJoins(true);
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TITTEL, EIER.ETTERNAVN, TING.TING_ID FROM EKS.TING TING "
                                "LEFT JOIN EKS.EIER EIER ON TING.EIER_ID=EIER.EIER_ID"));
  EXPECT_EQ(builder->GetColumnOnlyNodes()->GetItem(0), rootNode);
  EXPECT_EQ(builder->GetColumnOnlyNodes()->GetItem(1), ownerNode);
  const int things = firstColumn(*demo->session, QStringLiteral("select count(*) from eks.ting")).at(0).toInt();
  EXPECT_EQ(firstColumn(*demo->session, sql).size(), things) << "the thing without owner is kept";

  builder->SetUseOuterJoins(false);
  // Going back a level after changing the join setting makes the next GetSQL build a new
  // statement.
  builder->SetPreparationLevel(1);
  const QString inner = builder->GetSQL();
  EXPECT_EQ(inner, QStringLiteral("SELECT TING.TITTEL, EIER.ETTERNAVN, TING.TING_ID FROM EKS.TING TING, EKS.EIER EIER "
                                  "WHERE TING.EIER_ID=EIER.EIER_ID"));
  EXPECT_LT(firstColumn(*demo->session, inner).size(), things);
}

// A constraint on the root restricts the things but says nothing about the owner, so the owner's
// join stays an outer one. The range "1850..1900" becomes BETWEEN, which includes both ends.
TEST_F(QueryBuilderTest, OuterJoinedColumnsNextToAConstraintOnTheRoot) {
  builder->SetFieldLayout(layout({{rootNode, thingField("TITTEL")}, {ownerNode, ownerField("ETTERNAVN")}}));
  builder->SetUseOuterJoins(true);
  builder->SetPreparationLevel(1);
  builder->GetConstraints()->Add(
      std::make_shared<TOxaSimpleRangeConstraint>(rootNode, QStringLiteral("1850..1900"), thingField("AAR")));
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral(
                     "SELECT TING.TITTEL, EIER.ETTERNAVN, TING.TING_ID FROM EKS.TING TING "
                     "LEFT JOIN EKS.EIER EIER ON TING.EIER_ID=EIER.EIER_ID WHERE TING.AAR BETWEEN 1850 AND 1900"));
  // Salmebok (1852) has no owner and stays.
  EXPECT_TRUE(firstColumn(*demo->session, sql).contains(QStringLiteral("Salmebok")));
}

// The tree also has owner nodes, but without a column or constraint on them they stay out of FROM,
// so they can't remove or repeat things.
TEST_F(QueryBuilderTest, WithoutLayoutTheKeyColumnOnlyAndAConstraintOnTheRootAlone) {
  builder->SetPreparationLevel(1);
  builder->GetConstraints()->Add(
      std::make_shared<TOxaSimpleStringConstraint>(rootNode, QStringLiteral("S%"), thingField("TITTEL")));
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING WHERE upper(TING.TITTEL) LIKE 'S%'"));
  EXPECT_FALSE(firstColumn(*demo->session, sql).isEmpty());
}

// The key keeps the place the layout gives it, here the first column, instead of being added at
// the end.
TEST_F(QueryBuilderTest, ALayoutListingTheKeyGetsNoSecondKeyColumn) {
  builder->SetFieldLayout(layout({{rootNode, thingField("TING_ID")}, {rootNode, thingField("TITTEL")}}));
  EXPECT_EQ(builder->GetSQL(), QStringLiteral("SELECT TING.TING_ID, TING.TITTEL FROM EKS.TING TING"));
}

// Mode 0 gives no order, 1 orders by the key and 2 by the field set with SetOrderByField. Mode 2
// with an empty field name falls back to no order.
TEST_F(QueryBuilderTest, OrderingModes) {
  struct Case {
    int mode;
    QString field;
    QString tail;
  };
  const QList<Case> cases = {
      {0, {}, QString()},
      {1, {}, QStringLiteral(" ORDER BY TING.TING_ID")},
      {2, QStringLiteral("TITTEL"), QStringLiteral(" ORDER BY TING.TITTEL")},
      {2, {}, QString()},
  };
  for (const auto& c : cases) {
    builder->SetOrderByMode(c.mode);
    builder->SetOrderByField(c.field);
    // Back to the bottom level in each round, so the statement of the previous mode is not reused.
    builder->SetPreparationLevel(0);
    EXPECT_EQ(builder->GetSQL(), QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING") + c.tail) << c.mode;
  }
  // An unknown mode is a fault of the program: it reaches the caller instead of a statement that
  // silently lost its order.
  builder->SetOrderByMode(7);
  builder->SetPreparationLevel(0);
  EXPECT_THROW(builder->GetSQL(), oxa::EAssertionFailed);
  builder->SetOrderByMode(2);
  builder->SetOrderByField(QStringLiteral("TITTEL"));
  // No level is set after the exception: the failed attempt has not counted as a finished
  // statement, and correcting the mode is enough for GetSQL to succeed.
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING ORDER BY TING.TITTEL"));
  EXPECT_EQ(firstColumn(*demo->session, sql),
            firstColumn(*demo->session, QStringLiteral("select ting_id from eks.ting order by tittel")));
}

// Going up to level 2 and back to 1 enters level 1 anew, which drops the constraint added before.
// Callers that step back must therefore add their constraints again.
TEST_F(QueryBuilderTest, EnteringLevelOneEmptiesTheConstraintsAndLevelTwoRecomputesNothing) {
  builder->SetPreparationLevel(1);
  builder->GetConstraints()->Add(
      std::make_shared<TOxaNullConstraint>(ownerNode, QStringLiteral("#NULL"), ownerField("FORNAVN")));
  builder->SetPreparationLevel(2);
  EXPECT_EQ(builder->GetPreparationLevel(), 2);
  builder->SetPreparationLevel(1);
  EXPECT_EQ(builder->GetConstraints()->Count(), 0);
  // Constraints added at level 0 are dropped on the way to SQL.
  builder->SetPreparationLevel(0);
  builder->GetConstraints()->Add(
      std::make_shared<TOxaNullConstraint>(rootNode, QStringLiteral("#NULL"), thingField("EIER_ID")));
  // GetSQL climbs from level 0 through level 1 and empties the constraints on the way, so the
  // statement has no WHERE.
  EXPECT_EQ(builder->GetSQL(), QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING"));
}

// Setting the table already in use does nothing, so nodes fetched earlier stay valid for the
// builder. Another table starts a new tree with a new root, and nullptr leaves the builder without
// one.
TEST_F(QueryBuilderTest, SettingTheSameRootTableKeepsTheTree) {
  auto before = builder->GetRootNode();
  builder->SetRootTable(demo->ting);
  EXPECT_EQ(builder->GetRootNode(), before);
  builder->SetRootTable(demo->eier);
  EXPECT_NE(builder->GetRootNode(), before);
  builder->SetRootTable(nullptr);
  EXPECT_EQ(builder->GetRootNode(), nullptr);
}

// Owner and previous owner are two nodes on the same table, so the second gets the alias EIER2 and
// each constraint keeps to its own node. Without a wildcard the text is compared with = instead of
// LIKE, still in upper case.
TEST_F(QueryBuilderTest, ConstraintsOnBothOwnerNodesJoinBothAndRun) {
  auto previousNode = builder->GetTableNodes()->GetItem(2);
  builder->SetPreparationLevel(1);
  auto constraints = builder->GetConstraints();
  constraints->Add(
      std::make_shared<TOxaSimpleStringConstraint>(ownerNode, QStringLiteral("Olsen"), ownerField("ETTERNAVN")));
  constraints->Add(
      std::make_shared<TOxaSimpleStringConstraint>(previousNode, QStringLiteral("Hansen"), ownerField("ETTERNAVN")));
  const QString sql = builder->GetSQL();
  EXPECT_EQ(sql, QStringLiteral("SELECT TING.TING_ID FROM EKS.EIER EIER, EKS.TING TING, EKS.EIER EIER2 WHERE "
                                "TING.EIER_ID=EIER.EIER_ID AND TING.FORRIGE_EIER_ID=EIER2.EIER_ID AND "
                                "upper(EIER.ETTERNAVN) = 'OLSEN' AND upper(EIER2.ETTERNAVN) = 'HANSEN'"));
  EXPECT_EQ(firstColumn(*demo->session, sql), QStringList{QStringLiteral("1")});
}

}  // namespace
