#include "ViewerStepBench.h"

#include "BenchSupport.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/SqlBinds.h"
#include "widgets/PanelCacheStyle.h"

#include <libpq-fe.h>

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace oxa::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kObjects = 200;
// A pass takes a quarter of a second; on a shared machine the same pass takes from 190 to 370 ms
// from one minute to the next. The ratio is the median of nine rounds' ratios, each of a pass of
// either side made one after the other, which such drift moves little.
constexpr int kRounds = 9;

// One statement as a plain client sends it: positional parameters, each bound as text with the
// type the program gives it (text, or left for the server to infer).
struct Statement {
  QByteArray sql;
  std::vector<QByteArray> values;
  std::vector<bool> nulls;
  std::vector<Oid> types;
};

struct Run {
  const ViewerStepCase* c = nullptr;
  QStringList keys;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  std::unique_ptr<QWidget> host;
  TOxaObjectViewerFrame* viewer = nullptr;
  int row = -1;
  // What the viewer read for each key, in the first pass.
  std::vector<std::vector<Statement>> statements;
  // Data sets read again in the step being noted; null when no step is noted.
  std::vector<Statement>* noting = nullptr;
  QSet<db::DataSet*> watched;
  QStringList messages;
  PGconn* conn = nullptr;
  QString searchPath;
};
Run* g_run = nullptr;

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void check(bool ok, const QString& what) {
  if (!ok) throw Failure(what.toStdString());
}

PGconn* connectTo(const std::string& database) {
  PGconn* c = PQconnectdb((std::string("dbname=") + database + " user=postgres").c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string text = PQerrorMessage(c);
    PQfinish(c);
    throw Failure(text);
  }
  return c;
}

// Runs the statements; the value of the last one's first cell.
QString exec(PGconn* c, const QString& sql) {
  PGresult* r = PQexec(c, sql.toUtf8().constData());
  const ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    const std::string text = std::string(PQresultErrorMessage(r)) + "in: " + sql.left(300).toStdString();
    PQclear(r);
    throw Failure(text);
  }
  QString value;
  if (st == PGRES_TUPLES_OK && PQntuples(r) > 0) value = QString::fromUtf8(PQgetvalue(r, 0, 0));
  PQclear(r);
  return value;
}

QStringList column(PGconn* c, const QString& sql) {
  PGresult* r = PQexec(c, sql.toUtf8().constData());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const std::string text = PQresultErrorMessage(r);
    PQclear(r);
    throw Failure(text);
  }
  QStringList values;
  for (int i = 0; i < PQntuples(r); ++i) values << QString::fromUtf8(PQgetvalue(r, i, 0));
  PQclear(r);
  return values;
}

// Copies rows of a table within itself: each named column that holds a number gets the copy's
// number times its shift added (a shift of null makes it null), everything else stays.
const char* const kCopyFunction = R"SQL(
create function pg_temp.bench_copy(tbl regclass, shifts jsonb, copies int, cond text) returns bigint
language plpgsql as $f$
declare n bigint;
begin
  execute format($q$insert into %1$s
    select (jsonb_populate_record(null::%1$s, to_jsonb(x) || (
      select jsonb_object_agg(e.k, case when e.v is null then 'null'::jsonb
                                         when (to_jsonb(x) ->> e.k) ~ '^-?[0-9]+$'
                                           then to_jsonb((to_jsonb(x) ->> e.k)::numeric + g.c * e.v::numeric)
                                         else to_jsonb(x) -> e.k end)
        from jsonb_each_text($1) e(k, v)))).*
      from generate_series(1, $2) g(c), %1$s x where %2$s$q$, tbl, cond) using shifts, copies;
  get diagnostics n = row_count;
  return n;
end $f$)SQL";

// A copy of the demo database for the run, filled up to 200 objects; its name, or empty when the
// demo has enough.
std::string prepareDatabase(const ViewerStepCase& c) {
  const char* env = getenv("PGDATABASE");
  const std::string demo = env && *env ? env : "oxa_demo";
  PGconn* d = connectTo(demo);
  const int have = int(column(d, c.keysSql).size());
  PQfinish(d);
  check(have > 0, QStringLiteral("the demo has no objects for ") + QString::fromStdString(c.measure));
  if (have >= kObjects) return {};

  std::string copy = "oxa_bench_" + c.measure;
  for (char& ch : copy)
    if (ch == '.') ch = '_';
  PGconn* admin = connectTo("postgres");
  try {
    exec(admin, QStringLiteral("drop database if exists %1 with (force)").arg(QString::fromStdString(copy)));
    // A file copy: the demo is some hundred megabytes, which the log-based copy would write twice.
    exec(admin, QStringLiteral("create database %1 template %2 strategy file_copy")
                    .arg(QString::fromStdString(copy), QString::fromStdString(demo)));
    // The copy takes the demo's tables but not its settings (the search path among them).
    const QByteArray from = QByteArray::fromStdString(demo), to = QByteArray::fromStdString(copy);
    const char* names[] = {from.constData(), to.constData()};
    PGresult* settings = PQexecParams(
        admin,
        "select format('alter database %I set %s to %s', $2::text, split_part(c, '=', 1), substr(c, strpos(c, '=') + 1)) "
        "from (select unnest(setconfig) c from pg_db_role_setting "
        "where setrole = 0 and setdatabase = (select oid from pg_database where datname = $1)) s",
        2, nullptr, names, nullptr, nullptr, 0);
    QStringList alter;
    for (int i = 0; PQresultStatus(settings) == PGRES_TUPLES_OK && i < PQntuples(settings); ++i)
      alter << QString::fromUtf8(PQgetvalue(settings, i, 0));
    PQclear(settings);
    for (const QString& statement : alter) exec(admin, statement);
  } catch (...) {
    PQfinish(admin);
    throw;
  }
  PQfinish(admin);

  const int copies = (kObjects + have - 1) / have - 1;
  PGconn* f = connectTo(copy);
  try {
    exec(f, QStringLiteral("begin; set constraints all deferred"));
    exec(f, QString::fromLatin1(kCopyFunction));
    for (const CopiedTable& t : c.copies) {
      PGresult* r = nullptr;
      const QByteArray table = t.table.toUtf8(), shifts = t.shifts.toUtf8(), n = QByteArray::number(copies),
                       where = (t.where.isEmpty() ? QStringLiteral("true") : t.where).toUtf8();
      const char* values[] = {table.constData(), shifts.constData(), n.constData(), where.constData()};
      r = PQexecParams(f, "select pg_temp.bench_copy($1::regclass, $2::jsonb, $3::int, $4)", 4, nullptr, values,
                       nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string text = std::string(PQresultErrorMessage(r)) + "copying " + t.table.toStdString();
        PQclear(r);
        throw Failure(text);
      }
      PQclear(r);
    }
    if (!c.afterCopies.isEmpty()) exec(f, c.afterCopies);
    exec(f, QStringLiteral("commit"));
    exec(f, QStringLiteral("analyze"));
  } catch (...) {
    PQfinish(f);
    throw;
  }
  PQfinish(f);
  std::fprintf(stderr, "%d demo objects, copied %d times in the database %s\n", have, copies, copy.c_str());
  return copy;
}

void dropDatabase(const std::string& copy) {
  if (copy.empty()) return;
  PGconn* admin = connectTo("postgres");
  try {
    exec(admin, QStringLiteral("drop database if exists %1 with (force)").arg(QString::fromStdString(copy)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  PQfinish(admin);
}

// The host of the viewer: its browser steps through the keys.
class StepBrowser : public IOXAObjectViewerBrowser {
 public:
  bool NextObject(bool) override { return show(g_run->row + 1); }
  bool PreviousObject(bool) override { return show(g_run->row - 1); }
  void BrowseObjects(const QStringList&) override {}
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return g_run->services; }

  static bool show(int row) {
    Run& r = *g_run;
    if (row < 0 || row >= r.keys.size()) return false;
    if (!RunHandled([&] { r.viewer->ViewObject(r.keys.at(row), nullptr); })) return false;
    r.row = row;
    return true;
  }
};
std::shared_ptr<StepBrowser> g_browser;

Statement statementOf(db::DataSet& ds) {
  Statement s;
  const db::ParsedSql parsed = db::parseNamedBinds(ds.sql());
  s.sql = parsed.text;
  for (const QString& name : parsed.names) {
    const QVariant v = ds.hasVariable(name) ? ds.getVariable(name) : QVariant();
    const bool null = v.isNull() || !v.isValid();
    s.nulls.push_back(null);
    const int type = v.typeId();
    const bool text = type == QMetaType::QString || type == QMetaType::QByteArray;
    s.types.push_back(text ? 25 : 0);
    if (null) s.values.emplace_back();
    else if (type == QMetaType::QDate) s.values.push_back(v.toDate().toString(Qt::ISODate).toUtf8());
    else if (type == QMetaType::QDateTime)
      s.values.push_back(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
    else if (type == QMetaType::Bool) s.values.push_back(v.toBool() ? "1" : "0");
    else s.values.push_back(v.toString().toUtf8());
  }
  return s;
}

// Notes, for the step being noted, each data set of the viewer that is read again.
void watchDataSets() {
  Run& r = *g_run;
  for (db::DataSet* ds : r.viewer->findChildren<db::DataSet*>()) {
    if (r.watched.contains(ds)) continue;
    r.watched.insert(ds);
    // A reset without a read (a detail of a master without a row) sends nothing.
    QObject::connect(ds, &db::DataSet::reset, ds, [ds, reads = ds->readCount()]() mutable {
      if (ds->readCount() == reads) return;
      reads = ds->readCount();
      if (g_run->noting && ds->active()) g_run->noting->push_back(statementOf(*ds));
    });
    QObject::connect(ds, &QObject::destroyed, [ds] { g_run->watched.remove(ds); });
  }
}

void setUp(const ViewerStepCase& c) {
  Run& r = *g_run;
  // The look the program starts with.
  widgets::UsePanelCache();
  InitL1basis();
  InitOXA_Basis();
  SetMetaDataNoticeSink([](const QString&) {});
  // A question or message during the steps is an error of the run: it is noted and answered "no".
  SetDialogResponder([](QDialog& d) {
    QStringList texts;
    if (auto* box = qobject_cast<QMessageBox*>(&d)) texts << box->text();
    for (auto* label : d.findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    g_run->messages << d.windowTitle() + QStringLiteral(": ") + texts.join(QLatin1Char('|'));
    d.reject();
  });

  r.session = newSession();
  r.controller = std::make_unique<TOXA_DOAMetaController>();
  r.controller->ApplicationID = c.application;
  r.controller->Session = r.session.get();
  r.controller->GenericOperationsPackage = new TOxaOraclePackage(r.controller.get());
  r.controller->SetActive(true);
  r.services = CreateDBServices(r.session.get(), false);
  // As the search window does for its table.
  r.services->SetCurrentSchema(c.schema.toUpper());
  TOxaMetaData_Table* table = r.controller->GetMetaData()->FindTableByName(c.table.toUpper(), c.schema.toUpper());
  check(table != nullptr,
        QStringLiteral("%1.%2 is not in the model of application %3").arg(c.schema, c.table).arg(c.application));

  r.host = std::make_unique<QWidget>();
  r.viewer = c.frameClass.CreateForTable(nullptr, r.controller.get(), table->TABELL_ID());
  g_browser = std::make_shared<StepBrowser>();
  r.viewer->SetBrowser(g_browser);
  (new QVBoxLayout(r.host.get()))->addWidget(r.viewer->GetControl());
  r.host->resize(1100, 820);
  r.host->show();
  QApplication::processEvents();

  db::Query q(r.session.get());
  q.setSql(QStringLiteral("select current_setting('search_path')"));
  q.execute();
  r.searchPath = q.fieldAsString(0);
  r.session->rollback();
}

// One pass through the keys as a user steps; false with the reason when a step failed.
QString stepThrough(bool note) {
  Run& r = *g_run;
  r.messages.clear();
  for (int i = 0; i < r.keys.size(); ++i) {
    if (note) {
      watchDataSets();
      r.noting = &r.statements[size_t(i)];
    }
    const bool moved = i == 0 ? StepBrowser::show(0) : r.viewer->NextObject();
    QApplication::processEvents();
    r.noting = nullptr;
    if (!moved || r.row != i)
      return QStringLiteral("the viewer did not move to %1: %2").arg(r.keys.at(i), r.messages.join(QLatin1Char('\n')));
    if (!r.messages.isEmpty()) return QStringLiteral("at %1: %2").arg(r.keys.at(i), r.messages.join(QLatin1Char('\n')));
  }
  return {};
}

// The statements of one pass as a plain client sends them; false when one failed.
std::string sendStatements() {
  Run& r = *g_run;
  std::vector<const char*> values;
  for (const std::vector<Statement>& step : r.statements)
    for (const Statement& s : step) {
      values.clear();
      for (size_t i = 0; i < s.values.size(); ++i) values.push_back(s.nulls[i] ? nullptr : s.values[i].constData());
      PGresult* res = PQexecParams(r.conn, s.sql.constData(), int(values.size()), s.types.data(), values.data(),
                                   nullptr, nullptr, 0);
      if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        std::string text = std::string(PQresultErrorMessage(res)) + "in: " + s.sql.left(300).toStdString();
        PQclear(res);
        return text;
      }
      PQclear(res);
    }
  return {};
}

// Times of the two sides, round by round.
struct Rounds {
  std::vector<double> viewer, libpq;
  std::string error;
};
Rounds g_rounds;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each round makes a pass of the viewer and one of the plain client, the two in turns (the first
// of them changing each round), so that what slows the machine for a while weighs on both.
void StepAndSend(benchmark::State& state) {
  bool viewerFirst = true;
  for (auto _ : state) {
    double viewer = 0, libpq = 0;
    for (int side = 0; side < 2; ++side) {
      const auto start = Clock::now();
      if ((side == 0) == viewerFirst) {
        if (const QString error = stepThrough(false); !error.isEmpty()) g_rounds.error = error.toStdString();
        viewer = seconds(start);
      } else {
        g_rounds.error = sendStatements();
        libpq = seconds(start);
      }
      if (!g_rounds.error.empty()) {
        state.SkipWithError(g_rounds.error.c_str());
        return;
      }
    }
    viewerFirst = !viewerFirst;
    g_rounds.viewer.push_back(viewer);
    g_rounds.libpq.push_back(libpq);
    state.SetIterationTime(viewer);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int runViewerStepBench(int argc, char** argv, const ViewerStepCase& c) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  Run run;
  run.c = &c;
  g_run = &run;
  std::string copy;
  int status = 0;
  try {
    copy = prepareDatabase(c);
    if (!copy.empty()) qputenv("PGDATABASE", QByteArray::fromStdString(copy));
    PGconn* keys = connectTo(qEnvironmentVariable("PGDATABASE", QStringLiteral("oxa_demo")).toStdString());
    run.keys = column(keys, c.keysSql).mid(0, kObjects);
    PQfinish(keys);
    check(run.keys.size() == kObjects, QStringLiteral("fewer than 200 objects"));

    setUp(c);
    // The first pass, untimed: the statements for the baseline, and the viewer warmed up.
    run.statements.assign(size_t(run.keys.size()), {});
    const QString error = stepThrough(true);
    check(error.isEmpty(), QStringLiteral("the first pass failed: ") + error);
    size_t count = 0;
    for (const auto& step : run.statements) count += step.size();
    check(count > 0, QStringLiteral("the viewer read no data set"));

    run.conn = connectTo(qEnvironmentVariable("PGDATABASE").toStdString());
    {
      const QByteArray path = run.searchPath.toUtf8();
      const char* values[] = {path.constData()};
      PQclear(PQexecParams(run.conn, "select set_config('search_path', $1, false)", 1, nullptr, values, nullptr,
                           nullptr, 0));
    }
    const std::string sent = sendStatements();
    check(sent.empty(), QStringLiteral("the baseline's statements failed: ") + QString::fromStdString(sent));

    benchmark::RegisterBenchmark("StepAndSend", StepAndSend)->UseManualTime()->Iterations(kRounds);
    runRegistered(argc, argv);
    check(g_rounds.error.empty(), QString::fromStdString(g_rounds.error));
    check(int(g_rounds.viewer.size()) == kRounds, QStringLiteral("a round did not finish"));
    std::vector<double> ratios;
    for (size_t i = 0; i < g_rounds.viewer.size(); ++i) ratios.push_back(g_rounds.viewer[i] / g_rounds.libpq[i]);
    const double viewer = median(g_rounds.viewer) * 1e9, libpq = median(g_rounds.libpq) * 1e9;
    std::fprintf(stderr,
                 "%s: 200 objects stepped through in the viewer: %.1f ms (%.2f ms each); the %zu statements of its "
                 "data sets (%.1f a step) by libpq: %.1f ms\n",
                 c.measure.c_str(), viewer / 1e6, viewer / 1e6 / kObjects, count, double(count) / kObjects,
                 libpq / 1e6);
    printMeasure(c.measure, median(ratios), "ratio", c.goal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", c.measure.c_str(), e.what());
    status = 1;
  }
  if (run.conn) PQfinish(run.conn);
  if (run.viewer) run.viewer->SetBrowser(nullptr);
  g_browser.reset();
  run.host.reset();
  SetDialogResponder({});
  run.services.reset();
  run.controller.reset();
  if (run.session) {
    try {
      run.session->rollback();
    } catch (const std::exception&) {
    }
  }
  run.session.reset();
  dropDatabase(copy);
  g_run = nullptr;
  return status;
}

}  // namespace oxa::bench
