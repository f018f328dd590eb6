// Data sets against what they stand on:
//  (a) opening a 1,000,000-row SELECT until its first 25 rows are in the data set, against the
//      statements psql sends for the same SELECT with FETCH_COUNT 25 (BEGIN; DECLARE _psql_cursor
//      NO SCROLL CURSOR FOR ...; FETCH FORWARD 25 FROM _psql_cursor), on a connection of its own;
//  (b) fetching every row of a 100,000-row, 5-column SELECT into a data set, against one PQexec
//      of the statement, the two in turns, with the data set's peak heap against the bytes of
//      text fetched.
#include "BenchSupport.h"
#include "db/DataSet.h"

#include <QtCore/QCoreApplication>
#include <libpq-fe.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const char* kMillionSql = "select id, txt from bench_ds_rows";
const char* kWideSql = "select id, navn, beskrivelse, dato, verdi from bench_ds_wide";

using Clock = std::chrono::steady_clock;

void setUpTables() {
  auto s = oxa::bench::newSession();
  s->executeRaw("drop table if exists bench_ds_rows; "
                "create unlogged table bench_ds_rows as"
                " select g as id, md5(g::text) as txt from generate_series(1, 1000000) g; "
                "drop table if exists bench_ds_wide; "
                "create unlogged table bench_ds_wide as"
                " select g as id, 'Gjenstand nr ' || g as navn, md5(g::text) as beskrivelse,"
                " date '2000-01-01' + (g % 3650) as dato, round((g * 1.37)::numeric, 2) as verdi"
                " from generate_series(1, 100000) g; "
                "analyze bench_ds_rows; analyze bench_ds_wide");
}

void dropTables() {
  auto s = oxa::bench::newSession();
  s->executeRaw("drop table if exists bench_ds_rows; drop table if exists bench_ds_wide");
}

PGconn* connect(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) state.SkipWithError(PQerrorMessage(c));
  return c;
}

void exec(PGconn* c, const char* sql) { PQclear(PQexec(c, sql)); }

// (a)
void OpenFirst25DataSet(benchmark::State& state) {
  auto session = oxa::bench::newSession();
  for (auto _ : state) {
    const auto start = Clock::now();
    oxa::db::DataSet ds(session.get());
    ds.setSql(QString::fromLatin1(kMillionSql));
    ds.open();
    const auto end = Clock::now();
    if (ds.recordCount() != 25) state.SkipWithError("not 25 rows");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ds.close();
  }
}

void OpenFirst25Psql(benchmark::State& state) {
  PGconn* c = connect(state);
  const std::string declare = std::string("DECLARE _psql_cursor NO SCROLL CURSOR FOR\n") + kMillionSql;
  for (auto _ : state) {
    const auto start = Clock::now();
    exec(c, "BEGIN");
    exec(c, declare.c_str());
    PGresult* r = PQexec(c, "FETCH FORWARD 25 FROM _psql_cursor");
    const auto end = Clock::now();
    if (PQntuples(r) != 25) state.SkipWithError("not 25 rows");
    PQclear(r);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    exec(c, "CLOSE _psql_cursor");
    exec(c, "COMMIT");
  }
  PQfinish(c);
}

// (b)
oxa::bench::InTurns g_fetchTurns;

double fetchAllDataSetOnce(oxa::db::Session* session, benchmark::State& state) {
  const auto start = Clock::now();
  oxa::db::DataSet ds(session);
  ds.setSql(QString::fromLatin1(kWideSql));
  ds.open();
  ds.fetchAll();
  const auto end = Clock::now();
  if (ds.recordCount() != 100000) state.SkipWithError("not 100000 rows");
  ds.close();
  return std::chrono::duration<double>(end - start).count();
}

double fetchAllLibpqOnce(PGconn* c, benchmark::State& state) {
  const auto start = Clock::now();
  PGresult* r = PQexec(c, kWideSql);
  const auto end = Clock::now();
  if (PQntuples(r) != 100000) state.SkipWithError("not 100000 rows");
  PQclear(r);
  return std::chrono::duration<double>(end - start).count();
}

void FetchAllInTurns(benchmark::State& state) {
  auto session = oxa::bench::newSession();
  PGconn* c = connect(state);
  // The library calls this again with more rounds until they last long enough; the last call counts.
  g_fetchTurns = {};
  for (auto _ : state) {
    double ours = 0;
    g_fetchTurns.round([&] { return fetchAllLibpqOnce(c, state); },
                       [&] { return ours = fetchAllDataSetOnce(session.get(), state); });
    state.SetIterationTime(ours);
  }
  PQfinish(c);
}

// Heap in use, all arenas.
size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The highest heap use above the starting point while f runs, sampled from a thread of its own.
template <typename F>
size_t peakHeapDuring(F&& f) {
  malloc_trim(0);
  const size_t base = heapInUse();
  std::atomic<bool> done{false};
  std::atomic<size_t> peak{base};
  std::thread sampler([&] {
    while (!done) {
      const size_t now = heapInUse();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  f();
  const size_t last = heapInUse();
  done = true;
  sampler.join();
  return std::max(peak.load(), last) - base;
}

struct Memory {
  size_t textBytes = 0;
  size_t dataSetPeak = 0;
  size_t libpqPeak = 0;
};

Memory measureMemory() {
  Memory m;
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  PGresult* kept = nullptr;
  m.libpqPeak = peakHeapDuring([&] { kept = PQexec(c, kWideSql); });
  for (int row = 0; row < PQntuples(kept); ++row)
    for (int col = 0; col < PQnfields(kept); ++col) m.textBytes += size_t(PQgetlength(kept, row, col));
  PQclear(kept);
  PQfinish(c);

  auto session = oxa::bench::newSession();
  std::unique_ptr<oxa::db::DataSet> ds;
  m.dataSetPeak = peakHeapDuring([&] {
    ds = std::make_unique<oxa::db::DataSet>(session.get());
    ds->setSql(QString::fromLatin1(kWideSql));
    ds->open();
    ds->fetchAll();
  });
  ds.reset();
  return m;
}

}  // namespace

BENCHMARK(OpenFirst25Psql)->UseManualTime()->MinTime(2.0);
BENCHMARK(OpenFirst25DataSet)->UseManualTime()->MinTime(2.0);
BENCHMARK(FetchAllInTurns)->UseManualTime()->MinTime(3.0);

int main(int argc, char** argv) {
  // The program always has its application object: a result read on demand starts its idle timer
  // on the thread's event loop, which a bench without one would answer with a warning per opening.
  QCoreApplication app(argc, argv);
  setUpTables();
  oxa::bench::runRegistered(argc, argv);
  const Memory memory = measureMemory();
  dropTables();

  const double psql = oxa::bench::nanosPerIteration("OpenFirst25Psql/min_time:2.000/manual_time");
  const double open = oxa::bench::nanosPerIteration("OpenFirst25DataSet/min_time:2.000/manual_time");
  const double libpq = g_fetchTurns.first() * 1e9, fetch = g_fetchTurns.second() * 1e9;
  if (psql <= 0 || open <= 0 || libpq <= 0 || fetch <= 0 || memory.textBytes == 0) return 1;
  std::fprintf(stderr,
               "open 1,000,000 rows to 25 in the data set: %.3f ms, psql statements: %.3f ms\n"
               "fetch 100,000 rows x 5: data set %.1f ms, libpq %.1f ms\n"
               "peak heap: data set %.1f MB, libpq %.1f MB, for %.1f MB of text\n",
               open / 1e6, psql / 1e6, fetch / 1e6, libpq / 1e6, double(memory.dataSetPeak) / 1e6,
               double(memory.libpqPeak) / 1e6, double(memory.textBytes) / 1e6);
  oxa::bench::printMeasure("dataset.open_first_25", open / psql, "ratio", 1.0);
  oxa::bench::printMeasure("dataset.fetch_all", fetch / libpq, "ratio", 1.3);
  oxa::bench::printMeasure("dataset.fetch_all_memory", double(memory.dataSetPeak) / double(memory.textBytes), "ratio",
                           3);
  return 0;
}
