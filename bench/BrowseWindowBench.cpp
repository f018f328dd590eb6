// The search-and-browse window on the photo cards (FOTO.FOTOKORT, 1,000,000 rows, table 105 of
// application 1): from the search command to the first 25 rows in the grid's model, with a
// constraint typed into the search form that most cards meet. The window is opened through the
// meta controller as the program opens it, on a session of its own; each iteration triggers the
// search action and processes events until the search has ended and the grid holds 25 rows.
//
// The baseline is what psql with FETCH_COUNT 25 does with the very statement the window ran
// (LastSQL): the statements psql sends for it (BEGIN; DECLARE _psql_cursor NO SCROLL CURSOR FOR
// ...; FETCH FORWARD 25 FROM _psql_cursor), sent over libpq on a connection of its own, since
// starting a psql process would cost more than the query.
//
// Each search after the first finds the result of the one before still open and closes it first,
// as a user's next search does; that closing is part of the time. The baseline closes its cursor
// and ends its transaction untimed, as DataSetBench does.
#include "BenchSupport.h"

#include "F_NyObjektRedigering.h"
#include "L1basis.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "Oxa_Actions.h"
#include "OXA_GUIController.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_QuerySystem_Imp.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/PropertyGrid.h"
#include "widgets/PanelCacheStyle.h"

#include <libpq-fe.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kApplication = 1;
constexpr int kPhotoCards = 105;
constexpr int kRows = 25;
constexpr int kTimeoutMs = 60000;

// What may be typed into the form, most cards met first: every year but the first ten of the
// hundred and forty (about 93 %), then any title.
struct Constraint {
  const char* field;
  const char* text;
};
constexpr Constraint kConstraints[] = {{"AAR", "1870.."}, {"TITTEL", "%"}};

struct Browse {
  std::unique_ptr<oxa::db::Session> session;
  std::unique_ptr<oxa::TOXA_DOAMetaController> controller;
  oxa::TfrmObjektRedigering* window = nullptr;
  oxa::widgets::PropertyGridRow* row = nullptr;
  Constraint constraint{};
  QString sql;  // the statement of the first search
  QStringList messages;
};

Browse g_browse;

// Processes events until the condition holds; false when the time is up. The timer only makes
// sure the wait for events returns now and then.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QTimer wake;
  wake.start(10);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

oxa::widgets::PropertyGridRow* rowOfRootField(oxa::TfrmObjektRedigering* w, const QString& fieldName) {
  for (oxa::widgets::PropertyGridRow* row :
       w->findChild<oxa::widgets::PropertyGrid*>(QStringLiteral("dxInspector1"))->rows()) {
    if (!oxa::OXA_InspectorRowHasNodeField(row)) continue;
    auto nodeField = oxa::OXA_GetInspectorRowNodeField(row);
    if (!nodeField || !nodeField->GetField() || !nodeField->GetTableNode()) continue;
    if (nodeField->GetTableNode()->GetTable() != w->GetTable()) continue;
    if (nodeField->GetField()->NAVN().compare(fieldName, Qt::CaseInsensitive) == 0) return row;
  }
  return nullptr;
}

bool findConstraintRow(Browse& b) {
  for (const Constraint& c : kConstraints)
    if ((b.row = rowOfRootField(b.window, QString::fromLatin1(c.field)))) {
      b.constraint = c;
      return true;
    }
  return false;
}

// The full search tree, where the window offers it; a stored search layout may leave the fields
// above out of the form.
template <typename Window>
void showFullSearchTree(Window* w) {
  if constexpr (requires { w->ApplySearchTreeLayout(0); }) w->ApplySearchTreeLayout(0);
}

// Triggers the search and waits for its first rows; the error text, empty when it went well.
QString search(Browse& b) {
  b.messages.clear();
  b.window->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  if (!processEventsUntil([&] { return !b.window->IsSearching(); }))
    return QStringLiteral("the search did not end in time");
  if (!b.messages.isEmpty()) return b.messages.join(QLatin1Char('\n'));
  if (!b.window->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->active())
    return QStringLiteral("the data set is not open");
  // The grid may hear of the rows after the search has ended.
  if (!processEventsUntil(
          [&] {
            return b.window->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->viewModel()->rowCount() >=
                   kRows;
          },
          5000))
    return QStringLiteral("fewer than 25 rows in the grid");
  return {};
}

void openWindow() {
  using namespace oxa;
  Browse& b = g_browse;
  // The look the program starts with.
  widgets::UsePanelCache();
  InitL1basis();
  InitOXA_Basis();
  SetMetaDataNoticeSink([](const QString&) {});
  InitOXA_QuerySystem_Imp();
  RegisterAdvancedQueryHandling();
  InitOXA_Package_MetaData_Pakke();
  InitOxa_StandardBrowseImplementation();
  InitOXA_DOAMetaControllerLayouts();
  InitOxa_Actions();
  // Message boxes are answered at once and remembered: a search that fails shows one.
  SetDialogResponder([](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) g_browse.messages << box->text();
    d.setResult(QDialog::Accepted);
  });

  b.session = oxa::bench::newSession();
  b.controller = std::make_unique<TOXA_DOAMetaController>();
  b.controller->ApplicationID = kApplication;
  b.controller->Session = b.session.get();
  b.controller->GenericOperationsPackage = new TOxaOraclePackage(b.controller.get());
  auto* gui = new TOXAStandardGUIController(b.controller.get());
  gui->MetaController = b.controller.get();
  b.controller->GUIController = gui;
  b.controller->SetActive(true);

  TOxaMetaData_Table* table = b.controller->GetMetaData()->FindTableByID(kPhotoCards);
  if (!table) throw Exception(QStringLiteral("table 105 is not in the model of application 1"));
  b.controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
  if (TfrmObjektRedigering::OpenWindows().isEmpty()) throw Exception(QStringLiteral("no window opened"));
  b.window = TfrmObjektRedigering::OpenWindows().last();
  // Whatever the window loads as it opens is done before the first search.
  processEventsUntil([&] { return !b.window->IsSearching(); });

  if (!findConstraintRow(b)) {
    showFullSearchTree(b.window);
    if (!findConstraintRow(b)) throw Exception(QStringLiteral("none of the fields searched by is in the search form"));
  }
  b.row->setText(QString::fromLatin1(b.constraint.text));

  // The first search, untimed: the statement for the baseline, and the window warmed up.
  const QString error = search(b);
  if (!error.isEmpty()) throw Exception(QStringLiteral("the first search failed: ") + error);
  b.sql = b.window->LastSQL();
}

void closeWindow() {
  for (oxa::TfrmObjektRedigering* w : oxa::TfrmObjektRedigering::OpenWindows()) delete w;
  g_browse.window = nullptr;
  oxa::SetDialogResponder({});
  oxa::FinalizeOxa_StandardBrowseImplementation();
  g_browse.controller.reset();
  g_browse.session.reset();
}

void exec(PGconn* c, const char* sql) { PQclear(PQexec(c, sql)); }

void SearchFirst25Psql(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  const std::string declare = "DECLARE _psql_cursor NO SCROLL CURSOR FOR\n" + g_browse.sql.toStdString();
  for (auto _ : state) {
    const auto start = Clock::now();
    exec(c, "BEGIN");
    exec(c, declare.c_str());
    PGresult* r = PQexec(c, "FETCH FORWARD 25 FROM _psql_cursor");
    const auto end = Clock::now();
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != kRows) {
      static std::string text;  // the benchmark library keeps the pointer
      text = PQresultStatus(r) != PGRES_TUPLES_OK ? PQresultErrorMessage(r) : "not 25 rows";
      PQclear(r);
      state.SkipWithError(text.c_str());
      break;
    }
    PQclear(r);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    exec(c, "CLOSE _psql_cursor");
    exec(c, "COMMIT");
  }
  PQfinish(c);
}

void SearchFirst25Window(benchmark::State& state) {
  Browse& b = g_browse;
  for (auto _ : state) {
    const auto start = Clock::now();
    const QString error = search(b);
    const auto end = Clock::now();
    if (!error.isEmpty()) {
      static std::string text;  // the benchmark library keeps the pointer
      text = error.toStdString();
      state.SkipWithError(text.c_str());
      break;
    }
    if (b.window->LastSQL() != b.sql) {
      state.SkipWithError("the window ran another statement than the baseline");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(SearchFirst25Psql)->UseManualTime()->MinTime(0.25)->Repetitions(8);
BENCHMARK(SearchFirst25Window)->UseManualTime()->MinTime(0.25)->Repetitions(8);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  try {
    openWindow();
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  oxa::bench::runRegistered(argc, argv, true);
  const std::string sql = g_browse.sql.toStdString();
  const Constraint constraint = g_browse.constraint;
  closeWindow();

  const double psql = oxa::bench::nanosPerIteration("SearchFirst25Psql/min_time:0.250/repeats:8/manual_time");
  const double window = oxa::bench::nanosPerIteration("SearchFirst25Window/min_time:0.250/repeats:8/manual_time");
  if (psql <= 0 || window <= 0) return 1;
  std::fprintf(stderr,
               "search %s = '%s' in 1,000,000 photo cards to 25 rows in the grid: %.3f ms, psql statements: %.3f ms\n"
               "statement: %s\n",
               constraint.field, constraint.text, window / 1e6, psql / 1e6, sql.c_str());
  oxa::bench::printMeasure("browse.search_first_25", window / psql, "x", 0.6);
  return 0;
}
