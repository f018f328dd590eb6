// Expanding a folder of 10,000 documents in the archive's folder tree: from the user's expand to
// the 10,000 document nodes in the tree. The folder (a project, "Benk 10000", its documents
// without pages) is made in the demo database the first time and kept. Each iteration first
// removes the folder's children (untimed), so that the expansion reads them again.
//
// The baseline is what psql does with the statement the tree ran: the folder's documents with
// their pages, sent whole and read whole over libpq on a connection of its own.
#include "BenchSupport.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "U_MappeTre.h"
#include "db/Query.h"
#include "widgets/PanelCacheStyle.h"

#include <libpq-fe.h>

#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDokumenter = 10000;
// One number serves as the id of both the folder row and the project row, and the project points
// to the folder through it.
constexpr int kMappe = 900001;
const QString kNavn = QStringLiteral("Benk 10000");

// State shared by the setup, both benchmarks and main. The item mappe belongs to the tree, so the
// pointer is dead once the tree is reset.
struct Bench {
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  std::unique_ptr<oxa::TMappeTreWidget> tree;
  std::shared_ptr<oxa::TMappeTre_NodeKontroller_FellesImp> felles;
  std::unique_ptr<oxa::TMappeTre_NodeKontroller_VirtuellRot> rot;
  QTreeWidgetItem* mappe = nullptr;
  std::string statement;
  int tabellId = 0;
};
Bench g;

// Does nothing when the folder already holds exactly 10,000 documents. Otherwise the inserts skip
// rows that exist, so a partly filled folder is completed rather than refused.
void lagMappe(oxa::db::Session& s) {
  oxa::db::Query q(&s);
  q.setSql(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where id_mappe = %1").arg(kMappe));
  q.execute();
  if (q.fieldAsInteger(0) == kDokumenter) return;
  q.setSql(QStringLiteral("insert into dokarkiv.mappe (id, navn) values (%1, 'Benkmappe') on conflict do nothing")
               .arg(kMappe));
  q.execute();
  q.setSql(
      QStringLiteral("insert into dokarkiv.prosjekt (id, navn, mappe_id) values (%1, '%2', %1) on conflict do nothing")
          .arg(kMappe)
          .arg(kNavn));
  q.execute();
  // With n from 1 to 10,000 the document numbers run from 5000001 to 5010000.
  q.setSql(QStringLiteral("insert into dokarkiv.fysisk_dokument (doknr, id_mappe) select 5000000 + n, %1 "
                          "from generate_series(1, %2) n on conflict do nothing")
               .arg(kMappe)
               .arg(kDokumenter));
  q.execute();
  s.commit();
}

// Expanding and one pass of the event loop must bring in every child; a folder still short of
// 10,000 after that pass counts as failed.
bool expand() {
  g.mappe->setExpanded(true);
  QApplication::processEvents();
  return g.mappe->childCount() == kDokumenter && g.mappe->isExpanded();
}

// Collapsing comes first because setExpanded(true) on an item already expanded changes nothing.
// takeChildren hands the nodes to the caller, hence the delete, and the indicator policy keeps the
// childless folder expandable. Pending events are handled here so that their cost stays out of the
// next timed expansion.
void reset() {
  g.mappe->setExpanded(false);
  qDeleteAll(g.mappe->takeChildren());
  g.mappe->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  QApplication::processEvents();
}

void open() {
  using namespace oxa;
  // The look the program starts with.
  widgets::UsePanelCache();
  InitL1basis();
  InitOXA_Basis();
  auto session = oxa::bench::newSession();
  lagMappe(*session);
  session->setCurrentSchema(QStringLiteral("DOKARKIV"));
  {
    // The query lives in its own block so that it is gone before the session is released below.
    db::Query q(session.get());
    q.setSql(QStringLiteral("select dokarkiv.dokument_tabell_id()"));
    q.execute();
    g.tabellId = int(q.fieldAsInteger(0));
  }
  g.services = CreateDBServices(session.release(), true);
  g.tree = std::make_unique<TMappeTreWidget>();
  g.tree->resize(500, 800);
  g.tree->show();
  g.felles = std::make_shared<TMappeTre_NodeKontroller_FellesImp>(g.services,
                                                                  TToparkArkiv{g.tabellId, QStringLiteral("DOKARKIV")},
                                                                  g.tree.get());
  g.rot = std::make_unique<TMappeTre_NodeKontroller_VirtuellRot>(g.felles);
  g.rot->Refresh();
  // The projects are looked for under the second top-level node; if it is absent, the loop is
  // skipped and the check after it throws.
  QTreeWidgetItem* prosjekter = g.tree->topLevelItem(1);
  for (int i = 0; prosjekter && i < prosjekter->childCount(); ++i)
    if (prosjekter->child(i)->text(0) == kNavn) g.mappe = prosjekter->child(i);
  if (!g.mappe) throw Exception(QStringLiteral("the folder of 10,000 documents is not in the tree"));
  // This untimed expansion proves that the folder loads and leaves it expanded, so a reset must
  // precede each timed one.
  if (!expand()) throw Exception(QStringLiteral("the folder did not show its 10,000 documents"));
  // The placeholders become literal numbers because the baseline sends the statement as plain
  // text, without parameters.
  g.statement = QString(MappeDokumenterSQL())
                    .replace(QStringLiteral(":tabell_id"), QString::number(g.tabellId))
                    .replace(QStringLiteral(":mappe"), QString::number(kMappe))
                    .toStdString();
}

void ExpandPsql(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  PQclear(PQexec(c, "set search_path = dokarkiv, public"));
  for (auto _ : state) {
    // PQexec returns only when the whole result has been read, so the time covers query, transfer
    // and freeing the result.
    const auto start = Clock::now();
    PGresult* r = PQexec(c, g.statement.c_str());
    // A failed statement gives -1, which can never match the expected row count.
    const int rows = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
    PQclear(r);
    const auto end = Clock::now();
    if (rows != kDokumenter) {
      state.SkipWithError("the folder's statement did not give 10,000 rows");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  PQfinish(c);
}

void ExpandTree(benchmark::State& state) {
  for (auto _ : state) {
    reset();
    const auto start = Clock::now();
    const bool ok = expand();
    const auto end = Clock::now();
    if (!ok) {
      state.SkipWithError("the folder did not show its 10,000 documents");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

// The repetitions and minimum time become part of the benchmark names that main looks up, so
// change them in both places.
BENCHMARK(ExpandPsql)->UseManualTime()->MinTime(0.25)->Repetitions(8);
BENCHMARK(ExpandTree)->UseManualTime()->MinTime(0.25)->Repetitions(8);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt gets an argument list of its own, leaving the real one to the benchmark runner. It is
  // static because QApplication keeps a reference to the count.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  try {
    open();
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  oxa::bench::runRegistered(argc, argv, true);
  // The globals would outlive the application object, and widgets must be destroyed before it, so
  // they are released here, ending with the services.
  g.rot.reset();
  g.tree.reset();
  g.felles.reset();
  g.services.reset();

  const double psql = oxa::bench::nanosPerIteration("ExpandPsql/min_time:0.250/repeats:8/manual_time");
  const double tree = oxa::bench::nanosPerIteration("ExpandTree/min_time:0.250/repeats:8/manual_time");
  if (psql <= 0 || tree <= 0) return 1;
  std::fprintf(stderr,
               "expanding a folder to its 10,000 documents in the archive's tree: %.3f ms, psql statement: %.3f ms\n",
               tree / 1e6, psql / 1e6);
  // A tree time of 30 ms against 20 ms for the statement gives a ratio of 1.5.
  oxa::bench::printMeasure("archive.tree_expand_10000", tree / psql, "ratio", 1.5);
  return 0;
}
