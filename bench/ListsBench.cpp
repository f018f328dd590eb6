// Opening a static saved list of 100,000 photo cards (FOTO.FOTOKORT, table 105 of application 1)
// in a list window: from the explorer's open (the list object's shared list interface handed to
// the window, as the program opens it, in the work area of the program's main window) to the
// first 25 rows in the grid's model. The list is made for the run in the shared catalogue
// "Felles" and deleted afterwards.
//
// The baseline is what psql with FETCH_COUNT 25 does with the very statement the window ran
// (LastSQL): BEGIN; DECLARE _psql_cursor NO SCROLL CURSOR FOR ...; FETCH FORWARD 25 FROM
// _psql_cursor, sent over libpq on a connection of its own. Each opening closes its window after,
// untimed, and lets the window's session come back ready; the baseline closes its cursor and ends
// its transaction untimed. The two take turns, round by round.
#include "BenchSupport.h"

#include "F_NyObjektRedigering.h"
#include "L1basis.h"
#include "OXAF_FMain_Imp.h"
#include "OXAF_UAdvancedQueryHandling.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_DOAMetaController_Layouts.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_GUIController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "OXA_QuerySystem_Imp.h"
#include "OXA_SessionPool.h"
#include "Oxa_Actions.h"
#include "Oxa_StandardBrowseImplementation.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/PanelCacheStyle.h"

#include <libpq-fe.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kApplication = 1;
constexpr int kRows = 25;
constexpr int kObjects = 100000;
constexpr int kTimeoutMs = 60000;

struct Lists {
  std::unique_ptr<oxa::db::Session> session;
  std::unique_ptr<oxa::db::Session> listSession;
  std::unique_ptr<oxa::TOXA_DOAMetaController> controller;
  std::unique_ptr<oxa::TOxaDirectoryObject> root;
  std::unique_ptr<oxa::TFormMain> main;
  oxa::TOxaDBSelectionObject* list = nullptr;
  int listID = 0;
  QString sql;
  QStringList messages;
};

Lists g_lists;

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

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Closes the open windows and lets the program settle as it does before a user opens the next
// one: the window's session taken back and made ready again. Without it, the next opening would
// find the session still on its way back and log on a new one, or share the server with the
// pool's clean-up of the last.
void closeWindows() {
  for (oxa::TfrmObjektRedigering* w : oxa::TfrmObjektRedigering::OpenWindows()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    else w->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!oxa::TfrmObjektRedigering::OpenWindows().isEmpty()) throw Failure("a window was left open");
  if (g_lists.session && !oxa::WaitForReadyWindowSessions(g_lists.session.get(), 1, kTimeoutMs))
    throw Failure("the window's session did not come back ready");
}

// Opens the list and waits for its first rows; the error text, empty when it went well. *rowsAt is
// the moment the grid's model held them: the loop below looks only once a turn's events are done,
// and when the rows come before the window's first paint, that paint would be counted too (psql's
// side ends with the rows in hand, before anything shows them).
QString open(Lists& l, Clock::time_point* rowsAt = nullptr) {
  l.messages.clear();
  oxa::OpenExplorerObject(l.list, true);
  if (oxa::TfrmObjektRedigering::OpenWindows().isEmpty()) return QStringLiteral("no window opened");
  oxa::TfrmObjektRedigering* w = oxa::TfrmObjektRedigering::OpenWindows().last();
  auto* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"));
  if (!grid) return QStringLiteral("the window has no grid");
  QAbstractItemModel* model = grid->viewModel();
  Clock::time_point heldAt{};
  auto look = [&] {
    if (heldAt == Clock::time_point{} && model->rowCount() >= kRows) heldAt = Clock::now();
  };
  look();  // the rows may have come while the window was made
  QObject tap;
  QObject::connect(model, &QAbstractItemModel::modelReset, &tap, look);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &tap, look);
  if (!processEventsUntil([&] { return !w->IsSearching(); })) return QStringLiteral("the search did not end in time");
  if (!l.messages.isEmpty()) return l.messages.join(QLatin1Char('\n'));
  if (!processEventsUntil([&] { return model->rowCount() >= kRows; }, 5000))
    return QStringLiteral("fewer than 25 rows in the grid");
  look();
  if (rowsAt) *rowsAt = heldAt;
  l.sql = w->LastSQL();
  return {};
}

void setUp() {
  using namespace oxa;
  Lists& l = g_lists;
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
  SetDialogResponder([](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) g_lists.messages << box->text();
    d.setResult(QDialog::Accepted);
  });
  l.session = oxa::bench::newSession();
  l.listSession = oxa::bench::newSession();
  l.controller = std::make_unique<TOXA_DOAMetaController>();
  l.controller->ApplicationID = kApplication;
  l.controller->Session = l.session.get();
  l.controller->GenericOperationsPackage = new TOxaOraclePackage(l.controller.get());
  auto* gui = new TOXAStandardGUIController(l.controller.get());
  gui->MetaController = l.controller.get();
  l.controller->GUIController = gui;
  l.controller->SetActive(true);
  // As the program does once its user is logged on: windows take their sessions ready, and open
  // in the main window's work area.
  StartWindowSessions(l.session.get());
  TOxaMainWindowContext context;
  context.MetaController = l.controller.get();
  l.main = std::make_unique<TFormMain>(context);
  l.main->resize(1280, 800);
  l.main->show();

  // The list, shared with everyone in "Felles", made and filled with plain statements: the
  // benchmark runs as the server's superuser, whom the list package does not count as a user.
  oxa::db::Query make(l.listSession.get());
  make.setSql(QStringLiteral("insert into lister.lister__liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                             "values (30, 'Benkeliste', 'ADMINISTRATOR', 3, 4, 105) returning liste_id"));
  make.execute();
  l.listID = int(make.fieldAsInteger(0));
  oxa::db::Query fill(l.listSession.get());
  fill.setSql(QStringLiteral("insert into lister.lister__listedata (liste_id, tabell_id, objekt_id) "
                             "select %1, 105, fotokort_id from foto.fotokort order by fotokort_id limit %2")
                  .arg(l.listID)
                  .arg(kObjects));
  fill.execute();
  l.listSession->commit();
  // A list is opened long after it was saved, when the server's statistics know its rows; fresh
  // from the insert they do not, and both sides would then measure a plan nobody meets.
  oxa::db::Query analyse(l.listSession.get());
  analyse.setSql(QStringLiteral("analyze lister.lister__listedata"));
  analyse.execute();
  l.listSession->commit();

  l.root.reset(CreateExplorerRoot(l.controller.get(), l.listSession.get(), QStringLiteral("OXA")));
  if (l.root->SubDirectoryCount() < 2) throw Exception(QStringLiteral("the explorer root has no \"Utvalg\""));
  auto* selections = dynamic_cast<TOxaDBSelectionRootDirectoryObject*>(l.root->SubDirectory(1));
  if (!selections) throw Exception(QStringLiteral("no \"Utvalg\" in the explorer"));
  l.list = selections->FindListObject(l.listID);
  if (!l.list) throw Exception(QStringLiteral("the list is not found in its catalogue"));

  // The first opening, untimed: the statement for the baseline, and the window warmed up.
  const QString error = open(l);
  if (!error.isEmpty()) throw Exception(QStringLiteral("the first opening failed: ") + error);
  closeWindows();
}

void tearDown() {
  closeWindows();
  Lists& l = g_lists;
  l.root.reset();
  if (l.listID) {
    oxa::db::Query drop(l.listSession.get());
    drop.setSql(QStringLiteral("delete from lister.lister__liste where liste_id = %1").arg(l.listID));
    drop.execute();
    l.listSession->commit();
    // The list's rows were the table's last pages: a vacuum gives them back, so that the next run's
    // statements do not read through the space this run left empty.
    oxa::db::Query vacuum(l.listSession.get());
    vacuum.setSql(QStringLiteral("vacuum lister.lister__listedata"));
    vacuum.execute();
  }
  oxa::SetDialogResponder({});
  oxa::FinalizeOxa_StandardBrowseImplementation();
  l.main.reset();
  oxa::StopWindowSessions(l.session.get());
  l.controller.reset();
  l.listSession.reset();
  l.session.reset();
}

void exec(PGconn* c, const char* sql) { PQclear(PQexec(c, sql)); }

oxa::bench::InTurns g_turns;

// What psql does for the list's first 25 rows; its seconds.
double psqlOnce(PGconn* c, const std::string& declare) {
  const auto start = Clock::now();
  exec(c, "BEGIN");
  exec(c, declare.c_str());
  PGresult* r = PQexec(c, "FETCH FORWARD 25 FROM _psql_cursor");
  const auto end = Clock::now();
  const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == kRows;
  const std::string text = PQresultStatus(r) != PGRES_TUPLES_OK ? PQresultErrorMessage(r) : "not 25 rows";
  PQclear(r);
  exec(c, "CLOSE _psql_cursor");
  exec(c, "COMMIT");
  if (!ok) throw Failure(text);
  return std::chrono::duration<double>(end - start).count();
}

// The window opened on the list to its first 25 rows; its seconds. The window is closed after.
double windowOnce() {
  Lists& l = g_lists;
  const QString expected = l.sql;
  const auto start = Clock::now();
  Clock::time_point end;
  const QString error = open(l, &end);
  if (!error.isEmpty()) throw Failure(error.toStdString());
  if (l.sql != expected) throw Failure("the window ran another statement than the baseline");
  closeWindows();
  return std::chrono::duration<double>(end - start).count();
}

void OpenListFirst25InTurns(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  const std::string declare = "DECLARE _psql_cursor NO SCROLL CURSOR FOR\n" + g_lists.sql.toStdString();
  // The library calls this again with more rounds until they last long enough; the last call counts.
  g_turns = {};
  try {
    for (auto _ : state) {
      double window = 0;
      g_turns.round([&] { return psqlOnce(c, declare); }, [&] { return window = windowOnce(); });
      state.SetIterationTime(window);
    }
  } catch (const Failure& e) {
    static std::string text;
    text = e.what();
    state.SkipWithError(text.c_str());
  }
  PQfinish(c);
}

// For comparison only (not in the ratio): the same, with psql's own logon in the time, as each
// window has a session of its own (taken ready, logged on before it was asked for).
void OpenListFirst25PsqlConnecting(benchmark::State& state) {
  const std::string declare = "DECLARE _psql_cursor NO SCROLL CURSOR FOR\n" + g_lists.sql.toStdString();
  for (auto _ : state) {
    const auto start = Clock::now();
    PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      static std::string text;
      text = PQerrorMessage(c);
      PQfinish(c);
      state.SkipWithError(text.c_str());
      break;
    }
    exec(c, "BEGIN");
    exec(c, declare.c_str());
    PGresult* r = PQexec(c, "FETCH FORWARD 25 FROM _psql_cursor");
    const auto end = Clock::now();
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == kRows;
    PQclear(r);
    PQfinish(c);
    if (!ok) {
      state.SkipWithError("not 25 rows");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(OpenListFirst25InTurns)->UseManualTime()->MinTime(2.0);
BENCHMARK(OpenListFirst25PsqlConnecting)->UseManualTime()->MinTime(0.25)->Repetitions(4);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  int status = 0;
  try {
    setUp();
    oxa::bench::runRegistered(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  const std::string sql = g_lists.sql.toStdString();
  try {
    tearDown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (status) return status;
  const double psql = g_turns.first() * 1e9, window = g_turns.second() * 1e9;
  const double connecting = oxa::bench::nanosPerIteration(
      "OpenListFirst25PsqlConnecting/min_time:0.250/repeats:4/manual_time");
  if (psql <= 0 || window <= 0) return 1;
  std::fprintf(stderr,
               "static list of 100,000 photo cards to 25 rows in the grid: %.3f ms, psql statements: %.3f ms "
               "(with psql's logon: %.3f ms)\nstatement: %s\n",
               window / 1e6, psql / 1e6, connecting / 1e6, sql.c_str());
  oxa::bench::printMeasure("lists.open_static_100000_first_25", window / psql, "x", 1.2);
  return 0;
}
