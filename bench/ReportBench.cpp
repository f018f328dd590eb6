// A report on 1,000 photo cards (FOTO.FOTOKORT, table 105 of application 1): the "Fotokort" report
// of the search window's "Rapporter" menu for all rows of a result of 1,000 cards, from the click
// to the XHTML in hand (the ids read from the result, the report's statement on a session of its
// own, the server's transform with the report's stylesheet). The window is opened through the
// meta controller as the program opens it, with the ready sessions the program keeps for its
// windows once its user is logged on.
//
// The baseline is what psql does running the same report routine and transform for the same ids:
// a new connection, the report's CALL with the id list, the transform's CALL with the XML it
// wrote, sent over libpq, since starting a psql process would cost more than the statements. The
// two take turns, round by round.
#include "BenchSupport.h"

#include "F_NyObjektRedigering.h"
#include "L1basis.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXA_Basis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_GUIController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Operations_Imp.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_QuerySystem_Imp.h"
#include "OXA_Reports_Imp.h"
#include "OXA_SessionPool.h"
#include "Oxa_Actions.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"

#include <libpq-fe.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPhotoCards = 105;
constexpr int kObjects = 1000;
constexpr int kFirstID = 20001;
const QString kEntry = QStringLiteral("Fotokort  [Fotokort, XHTML]  (alle)");

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::unique_ptr<oxa::TOXA_DOAMetaController> controller;
  oxa::TfrmObjektRedigering* window = nullptr;
  oxa::TOxaReportAction* action = nullptr;
  std::string ids;  // the id list as one array value
  std::string url;  // the stylesheet's address
  std::size_t length = 0;
};
Run g_run;

bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QTimer wake;
  wake.start(10);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void openWindow() {
  using namespace oxa;
  InitL1basis();
  InitOXA_Basis();
  SetMetaDataNoticeSink([](const QString&) {});
  InitOXA_QuerySystem_Imp();
  RegisterAdvancedQueryHandling();
  InitOXA_MetaData_Operations();
  InitOXA_Reports();
  InitOXA_Package_MetaData_Pakke();
  InitOxa_StandardBrowseImplementation();
  InitOXA_DOAMetaControllerLayouts();
  InitOxa_Actions();
  SetDialogResponder([](QDialog& d) { d.setResult(QDialog::Accepted); });

  Run& r = g_run;
  r.session = oxa::bench::newSession();
  r.controller = std::make_unique<TOXA_DOAMetaController>();
  r.controller->ApplicationID = 1;
  r.controller->Session = r.session.get();
  r.controller->GenericOperationsPackage = new TOxaOraclePackage(r.controller.get());
  auto* gui = new TOXAStandardGUIController(r.controller.get());
  gui->MetaController = r.controller.get();
  r.controller->GUIController = gui;
  r.controller->SetActive(true);
  StartWindowSessions(r.session.get());
  TOxaMetaData_Table* table = r.controller->GetMetaData()->FindTableByID(kPhotoCards);
  if (!table) throw Exception(QStringLiteral("table 105 is not in the model of application 1"));
  r.controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(table, nullptr));
  r.window = TfrmObjektRedigering::OpenWindows().last();
  processEventsUntil([&] { return !r.window->IsSearching(); });
  QStringList keys;
  for (int i = 0; i < kObjects; ++i) keys << QString::number(kFirstID + i);
  r.window->SearchByKeys(keys, false);
  if (!processEventsUntil([&] { return !r.window->IsSearching(); }) || !r.window->KeyField())
    throw Exception(QStringLiteral("the search for the cards failed"));
  auto* menu = r.window->findChild<QMenu*>(QStringLiteral("mnuRapporter"));
  if (!menu) throw Exception(QStringLiteral("no report menu"));
  for (QAction* a : menu->actions())
    if (a->text() == kEntry) r.action = dynamic_cast<TOxaReportAction*>(a);
  if (!r.action) throw Exception(QStringLiteral("no entry ") + kEntry);
  // Untimed: the report once, its statement and stylesheet read, and the baseline's arguments.
  r.length = std::size_t(r.action->Run().size());
  r.ids = ObjectIDListLiteral(keys).toStdString();
  r.url = r.action->Stylesheet()->GetURL().toStdString();
}

void closeWindow() {
  for (oxa::TfrmObjektRedigering* w : oxa::TfrmObjektRedigering::OpenWindows()) delete w;
  oxa::SetDialogResponder({});
  oxa::FinalizeOxa_StandardBrowseImplementation();
  oxa::StopWindowSessions(g_run.session.get());
  g_run.controller.reset();
  oxa::FinalizeOXA_MetaData();
  g_run.session.reset();
}

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

oxa::bench::InTurns g_turns;

// What psql does for the report; its seconds.
double psqlOnce() {
  const char* report = "call foto.rapport_fotokort($1, null)";
  const char* transform = "call oxa_rapport.apply_stylesheet1($1, $2, null)";
  const auto start = Clock::now();
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string text = PQerrorMessage(c);
    PQfinish(c);
    throw Failure(text);
  }
  const char* reportArgs[] = {g_run.ids.c_str()};
  PGresult* xml = PQexecParams(c, report, 1, nullptr, reportArgs, nullptr, nullptr, 0);
  if (PQresultStatus(xml) != PGRES_TUPLES_OK) {
    const std::string text = PQresultErrorMessage(xml);
    PQclear(xml);
    PQfinish(c);
    throw Failure(text);
  }
  const char* transformArgs[] = {PQgetvalue(xml, 0, 0), g_run.url.c_str()};
  PGresult* html = PQexecParams(c, transform, 2, nullptr, transformArgs, nullptr, nullptr, 0);
  const std::size_t length = std::strlen(PQgetvalue(html, 0, 0));
  PQclear(html);
  PQclear(xml);
  PQfinish(c);
  const auto end = Clock::now();
  benchmark::DoNotOptimize(length);
  return std::chrono::duration<double>(end - start).count();
}

// The report from the window's menu entry; its seconds.
double windowOnce() {
  const auto start = Clock::now();
  const QString html = g_run.action->Run();
  const auto end = Clock::now();
  if (std::size_t(html.size()) != g_run.length) throw Failure("the report came out different");
  // Untimed, as between two of the user's commands: the program's event loop takes the report's
  // session back into the pool.
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(end - start).count();
}

// The two take turns, round by round: a machine that slows during the run slows both alike.
void ReportInTurns(benchmark::State& state) {
  // The library calls this again with more rounds until they last long enough; the last call counts.
  g_turns = {};
  try {
    for (auto _ : state) {
      double window = 0;
      g_turns.round([] { return psqlOnce(); }, [&] { return window = windowOnce(); });
      state.SetIterationTime(window);
    }
  } catch (const Failure& e) {
    static std::string text;
    text = e.what();
    state.SkipWithError(text.c_str());
  }
}

}  // namespace

BENCHMARK(ReportInTurns)->UseManualTime()->MinTime(3.0);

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
  oxa::bench::runRegistered(argc, argv);
  closeWindow();
  const double psql = g_turns.first() * 1e9, window = g_turns.second() * 1e9;
  if (psql <= 0 || window <= 0) return 1;
  std::fprintf(stderr, "report on %d photo cards to the XHTML: %.3f ms, psql statements: %.3f ms\n", kObjects,
               window / 1e6, psql / 1e6);
  oxa::bench::printMeasure("report.xhtml_1000_objects", window / psql, "x", 1.0);
  return 0;
}
