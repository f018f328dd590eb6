// Expanding a node with 10,000 children in the tree list: the first block of the photo cards'
// register (tree FOTOKORT_REGISTER of the demo, cards 1 to 10,000, each with a has-children query
// for its subject words, asked in the cards' own statement). From the expand command to the 10,000
// rows in the control, laid out.
// Each iteration first removes the block's children (untimed), so that the expansion loads them
// again from the database.
//
// The baseline is what psql does with the statement the tree ran for it: the children query with
// each child's has-children answer, sent whole and read whole, over libpq on a connection of its
// own, since starting a psql process would cost more than the query. The two take turns, round by
// round.
#include "BenchSupport.h"

#include "Fra_MetaTreeview.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Treeview_DXTreeList.h"
#include "OXA_Treeview_Imp.h"
#include "db/DataSet.h"
#include "widgets/PanelCacheStyle.h"

#include <libpq-fe.h>

#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChildren = 10000;

struct Tree {
  std::unique_ptr<oxa::db::Session> modelSession;
  std::shared_ptr<oxa::TOXAMetaData> model;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  std::unique_ptr<oxa::TfraMetaTreeview> frame;
  std::shared_ptr<oxa::IOxaTreeview> treeview;
  std::shared_ptr<oxa::IOxaTreeNode> block;
  std::vector<std::string> statements;  // what the first expansion ran
};

Tree g_tree;

oxa::TOxaTreeview_DXTreeList* dx() { return dynamic_cast<oxa::TOxaTreeview_DXTreeList*>(g_tree.treeview.get()); }

// Expands the block in the control and waits until its rows are there and laid out.
bool expandBlock() {
  QTreeView* view = g_tree.frame->dxTreeList1;
  const QModelIndex index = dx()->NativeNodeOf(g_tree.block.get());
  view->expand(index);
  QApplication::processEvents();
  return view->model()->rowCount(index) == kChildren && view->isExpanded(index);
}

// Takes the block's children away and lets it promise children again.
void resetBlock() {
  QTreeView* view = g_tree.frame->dxTreeList1;
  view->collapse(dx()->NativeNodeOf(g_tree.block.get()));
  g_tree.block->DeleteChildren();
  g_tree.block->SetHasChildren(true);
  QApplication::processEvents();
}

void open() {
  using namespace oxa;
  // The look the program starts with.
  widgets::UsePanelCache();
  InitL1basis();
  InitOXA_Basis();
  InitOXA_Treeview_Imp();
  SetMetaDataNoticeSink([](const QString&) {});
  Tree& t = g_tree;
  t.modelSession = oxa::bench::newSession();
  t.model = TOXAMetaData::Create();
  t.model->BuildFromDatabaseConnection(CreateMetaDataConnection(t.modelSession.get()), -1);
  t.services = CreateDBServices(oxa::bench::newSession().release(), true);
  t.frame = std::make_unique<TfraMetaTreeview>();
  t.frame->resize(500, 800);
  t.treeview = t.frame->CreateTreeview(t.services, QStringLiteral("FOTO"));
  t.frame->show();
  t.treeview->SetRootNodeType(
      t.model->GetTreeViewSystem()->FindNodeTypeByName(QStringLiteral("FOTOKORT_REGISTER"), true));
  auto root = t.treeview->GetRootNode();
  if (root->ChildCount() == 0) throw Exception(QStringLiteral("the register has no blocks"));
  t.block = root->GetChild(0);
  if (t.block->GetID() != QStringLiteral("1"))
    throw Exception(QStringLiteral("the first block is not the one of card 1"));

  // The statement of an expansion, made as the tree makes it: the block's children query, which
  // answers under EXISTS, for each card, the has-children query of the card's one child type.
  if (!expandBlock()) throw Exception(QStringLiteral("the block did not show its 10,000 children"));
  auto blockType = t.block->GetNodeType();
  auto cardType = blockType->GetChildTypes()->GetItem(0);
  auto wordType = cardType->GetChildTypes()->GetItem(0);
  const QString children = ReplaceTreeviewPlaceholders(blockType->FindChildRelation(cardType.get())->GetChildrenQuery(),
                                                       {{QStringLiteral("[%ParentID%]"),
                                                         TreeviewSqlLiteral(t.block->GetID())}});
  t.statements = {
      TreeviewChildrenWithAnswerSQL(children, cardType->FindChildRelation(wordType.get())->GetHasChildrenQuery())
          .toStdString()};
}

void exec(PGconn* c, const std::string& sql, int* rows = nullptr) {
  PGresult* r = PQexec(c, sql.c_str());
  if (rows) *rows = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
  PQclear(r);
}

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

oxa::bench::InTurns g_turns;

// What psql does with the expansion's statement; its seconds.
double psqlOnce(PGconn* c) {
  const auto start = Clock::now();
  int children = 0;
  for (size_t i = 0; i < g_tree.statements.size(); ++i) exec(c, g_tree.statements[i], i == 0 ? &children : nullptr);
  const auto end = Clock::now();
  if (children != kChildren) throw Failure("the children query did not give 10,000 rows");
  return std::chrono::duration<double>(end - start).count();
}

// The block expanded in the tree; its seconds. Its children are taken away first, untimed.
double treeOnce() {
  resetBlock();
  const auto start = Clock::now();
  const bool ok = expandBlock();
  const auto end = Clock::now();
  if (!ok) throw Failure("the block did not show its 10,000 children");
  return std::chrono::duration<double>(end - start).count();
}

void ExpandInTurns(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  // The library calls this again with more rounds until they last long enough; the last call counts.
  g_turns = {};
  try {
    for (auto _ : state) {
      double tree = 0;
      g_turns.round([&] { return psqlOnce(c); }, [&] { return tree = treeOnce(); });
      state.SetIterationTime(tree);
    }
  } catch (const Failure& e) {
    static std::string text;
    text = e.what();
    state.SkipWithError(text.c_str());
  }
  PQfinish(c);
}

}  // namespace

BENCHMARK(ExpandInTurns)->UseManualTime()->MinTime(2.0);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  try {
    open();
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  oxa::bench::runRegistered(argc, argv);
  // The session goes before the modules it registered with end.
  g_tree.block.reset();
  g_tree.frame.reset();
  g_tree.treeview.reset();
  g_tree.services.reset();
  oxa::FinalizeOXA_Treeview_Imp();
  g_tree.model.reset();
  g_tree.modelSession.reset();

  const double psql = g_turns.first() * 1e9, tree = g_turns.second() * 1e9;
  if (psql <= 0 || tree <= 0) return 1;
  std::fprintf(stderr, "expanding a node to its 10,000 children in the tree list: %.3f ms, psql statement: %.3f ms\n",
               tree / 1e6, psql / 1e6);
  oxa::bench::printMeasure("treeview.expand_10000_children", tree / psql, "x", 1.3);
  return 0;
}
