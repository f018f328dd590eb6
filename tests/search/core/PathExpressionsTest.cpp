// Path expressions compiled against the example application and walked through a node tree.
#include "QuerySystemTestSupport.h"

#include "OXA_ObjectListClasses.h"
#include "OXA_PathExpressions.h"

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// The tests share the one demo model and only read from it; SetUp starts the query system before
// each of them.
class PathExpressionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo = &demoModel();
    startQuerySystem(true);
  }
  // Writes each atom as name:table:key, with "-" where no foreign key led to it. The name is kept
  // as typed while the table comes from the meta-data, so "ting" gives "ting:EKS.TING:-".
  QStringList atoms(const QString& text) {
    TOXAPathExpressionCompiler compiler(demo->model);
    auto expression = compiler.Compile(text);
    QStringList out;
    for (int i = 0; i < expression->Count(); ++i) {
      auto* atom = expression->GetAtom(i);
      out << atom->GetName() + QLatin1Char(':') + atom->GetTable()->NAVN() + QLatin1Char(':') +
                 (atom->GetForeignKey() ? atom->GetForeignKey()->NAVN() : QStringLiteral("-"));
    }
    return out;
  }
  DemoModel* demo = nullptr;
};

// The first atom names a table and has no key. Each later one names a foreign key field and stands
// for the table that key points to: EIER_ID leads through TING_EIER to EKS.EIER. A single dot at
// the end adds no atom.
TEST_F(PathExpressionsTest, TextsCompileToAtoms) {
  const QList<QPair<QString, QStringList>> cases = {
      {"TING", {"TING:EKS.TING:-"}},
      {"ting", {"ting:EKS.TING:-"}},
      {"TING.EIER_ID", {"TING:EKS.TING:-", "EIER_ID:EKS.EIER:TING_EIER"}},
      {"TING.FORRIGE_EIER_ID", {"TING:EKS.TING:-", "FORRIGE_EIER_ID:EKS.EIER:TING_FORRIGE_EIER"}},
      {"TING.EIER_ID.", {"TING:EKS.TING:-", "EIER_ID:EKS.EIER:TING_EIER"}},
      {"EIER.", {"EIER:EKS.EIER:-"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(atoms(text), expected) << text.toStdString();
}

// Messages are compared whole. Spaces are not trimmed from the expression, which is why " TING"
// isn't found and shows up with two spaces in its message.
TEST_F(PathExpressionsTest, ErrorsNameTheExpression) {
  const QList<QPair<QString, QString>> cases = {
      {"TING..EIER_ID", "Syntax feil i Sti-uttrykk: TING..EIER_ID"},
      {"TING.->EIER", "Syntax feil i Sti-uttrykk: TING.->EIER"},
      {" TING", "Fant ikke tabellnavnet:  TING referrert i sti-uttrykket:  TING"},
      {".TING", "Ugyldig sti-uttrykk, \".\" kan ikke være første tegn i sti-uttrykket. (.TING)"},
      {"->TING", "Ugyldig sti-uttrykk, \"->\" kan ikke være første tegn i sti-uttrykket. (->TING)"},
      {"TING.NAVN",
       "Ugyldig sti-uttrykk: Feltet \"NAVN\" finnes ikke i tabellen: \"EKS.TING\".\r\n\r\nSti-uttrykket var: TING.NAVN"},
      {"TING.TITTEL",
       "Feltet TITTEL i sti-uttrykket: TING.TITTEL synes ikke å være et \"singulært\" fremmednøkkelfelt, "
       "som det må være for å brukes i sti-uttrykk."},
      // Two keys lead from things to owners.
      {"TING->EIER",
       "Det må finnes nøyaktig én fremmednøkkel mellom tabellene: EKS.TING og EKS.EIER , men istedet ble: 2 "
       "funnet. Sti-uttrykk: TING->EIER"},
      {"TING>EIER",
       "Det må finnes nøyaktig én fremmednøkkel mellom tabellene: EKS.TING og EKS.EIER , men istedet ble: 2 "
       "funnet. Sti-uttrykk: TING>EIER"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(errorOf([&] { atoms(text); }), error) << text.toStdString();
}

TEST_F(PathExpressionsTest, NodesAlongAPathAreReusedOrMade) {
  TOxaQueryBuilder builder(demo->model, demo->ting);
  auto root = builder.GetRootNode();
  // Item 2 is the node reached through FORRIGE_EIER_ID, which the builder made along with the
  // tree; the second check below relies on it.
  auto previous = builder.GetTableNodes()->GetItem(2);
  EXPECT_EQ(GetNodeForPath(root, QStringLiteral("TING"), true), root);
  EXPECT_EQ(GetNodeForPath(root, QStringLiteral("TING.FORRIGE_EIER_ID"), true), previous);
  // With false the existing node is passed over and a new one is hung under the same parent.
  auto made = GetNodeForPath(root, QStringLiteral("TING.FORRIGE_EIER_ID"), false);
  EXPECT_NE(made, previous);
  EXPECT_EQ(made->GetParentNode(), root);
  // The two owner nodes from the start plus the one just made; the calls with true added nothing.
  EXPECT_EQ(root->GetChildNodes()->Count(), 3);
  EXPECT_FALSE(errorOf([&] { GetNodeForPath(root, QStringLiteral("EIER"), true); }).isEmpty())
      << "the first atom must name the node's table";
}

}  // namespace
