// One small read through the access layer (named bind, result walk; outside a transaction a read
// is sent as it is) against the same statement through plain libpq.
#include "BenchSupport.h"
#include "db/Query.h"

#include <libpq-fe.h>

namespace {

const char* kSql = "select id, navn from bench_statement where id = $1";

// Ids run from 1 to 1000 without gaps, so every id the two loops ask for finds one row.
void setUpTable() {
  auto s = oxa::bench::newSession();
  s->executeRaw("drop table if exists bench_statement; "
                "create table bench_statement (id integer primary key, navn varchar(40)); "
                "insert into bench_statement select g, 'navn ' || g from generate_series(1, 1000) g");
}

void Layer(benchmark::State& state) {
  auto s = oxa::bench::newSession();
  oxa::db::Query q(s.get());
  q.setSql(QStringLiteral("select id, navn from bench_statement where id = :id"));
  q.declareVariable(QStringLiteral("id"), oxa::db::DataType::Integer);
  q.setVariable(QStringLiteral("id"), 1);
  // Run once before the loop, so that whatever only a first execution costs stays out of the
  // timing.
  q.execute();
  int i = 0;
  for (auto _ : state) {
    // The remainder keeps the id within the table: i = 999 asks for 1000, i = 1000 for 1 again.
    q.setVariable(QStringLiteral("id"), 1 + (i++ % 1000));
    q.execute();
    benchmark::DoNotOptimize(q.fieldAsString(1));
  }
}

void PlainLibpq(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(c));
    return;
  }
  int i = 0;
  for (auto _ : state) {
    const std::string id = std::to_string(1 + (i++ % 1000));
    // Points into id, which must therefore live until PQexecParams returns.
    const char* values[1] = {id.c_str()};
    PGresult* r = PQexecParams(c, kSql, 1, nullptr, values, nullptr, nullptr, 0);
    // The value belongs to r, so it is read before PQclear frees it.
    benchmark::DoNotOptimize(PQgetvalue(r, 0, 1));
    PQclear(r);
  }
  PQfinish(c);
}

}  // namespace

BENCHMARK(PlainLibpq)->MinTime(2.0);
BENCHMARK(Layer)->MinTime(2.0);

int main(int argc, char** argv) {
  setUpTable();
  oxa::bench::runRegistered(argc, argv);
  // The lookup name carries the MinTime set at registration; change both together.
  const double base = oxa::bench::nanosPerIteration("PlainLibpq/min_time:2.000");
  const double ours = oxa::bench::nanosPerIteration("Layer/min_time:2.000");
  if (base <= 0 || ours <= 0) return 1;
  // Time per read, ours over libpq's: 50 us against 40 us would give 1.25.
  oxa::bench::printMeasure("db.statement_overhead", ours / base, "ratio", 0.8);
  return 0;
}
