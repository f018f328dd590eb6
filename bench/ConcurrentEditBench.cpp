// Twenty users at once on one table for a minute (OXA_BENCH_SECONDS changes it): each searches a
// few rows, picks one, edits it through a data set (row lock without waiting, compare, update by
// key, read back, commit) and goes on; an edit refused because another user holds or changed the
// row is searched again. Against it, twenty plain libpq clients send the same statements in the
// same order (search; BEGIN; lock the row NOWAIT; UPDATE; COMMIT).
// Prints edits per second of ours against theirs, checks that no update was lost (the sum of the
// counters equals the edits that reported success) and prints the longest any edit waited.
#include "BenchSupport.h"
#include "db/DataSet.h"
#include "db/DbError.h"

#include <libpq-fe.h>

#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUsers = 20;
constexpr int kRows = 200;

int seconds() {
  const char* v = std::getenv("OXA_BENCH_SECONDS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 60;
}

void setUpTable() {
  auto s = oxa::bench::newSession();
  s->executeRaw(
      "drop table if exists bench_concurrent; "
      "create table bench_concurrent (id integer primary key, teller integer not null, navn varchar(40)); "
      "insert into bench_concurrent select g, 0, 'Gjenstand ' || g from generate_series(1, 200) g");
}

long long counterSum() {
  auto s = oxa::bench::newSession();
  oxa::db::Result r = s->execute("select sum(teller) from bench_concurrent");
  return std::atoll(PQgetvalue(r.get(), 0, 0));
}

void resetCounters() {
  auto s = oxa::bench::newSession();
  s->executeRaw("update bench_concurrent set teller = 0");
}

struct Outcome {
  std::atomic<long long> edits{0};
  std::atomic<long long> refused{0};
  std::atomic<long long> failures{0};
  std::atomic<long long> longestWaitUs{0};
  void waited(Clock::duration d) {
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    long long seen = longestWaitUs.load();
    while (us > seen && !longestWaitUs.compare_exchange_weak(seen, us)) {
    }
  }
};

void ourUser(int user, Clock::time_point end, Outcome& out) {
  std::mt19937 random(unsigned(user) * 7919u + 1u);
  std::unique_ptr<oxa::db::Session> session;
  try {
    session = oxa::bench::newSession();
  } catch (const oxa::db::DbError&) {
    ++out.failures;
    return;
  }
  oxa::db::DataSet ds(session.get());
  ds.setSql(QStringLiteral("select id, teller, navn from bench_concurrent where id between :fra and :fra + 9 order by id"));
  ds.setStatementReadOnly(true);
  ds.setReadBuffer(25);
  while (Clock::now() < end) {
    const int from = 1 + int(random() % (kRows - 9));
    const auto start = Clock::now();
    try {
      ds.close();
      ds.setVariable(QStringLiteral("fra"), from);
      ds.open();
      ds.setRecNo(int(random() % 10));
      ds.edit();
      auto& counter = ds.fieldByName(QStringLiteral("teller"));
      counter.setAsInteger(counter.asInteger() + 1);
      ds.post();  // commits
      ++out.edits;
    } catch (const oxa::db::DbError&) {
      // Locked or changed by another user: answered at once; the user searches again.
      if (ds.active() && ds.state() != oxa::db::DataSetState::Browse) ds.cancel();
      session->rollback();
      ++out.refused;
    }
    out.waited(Clock::now() - start);
  }
}

void plainUser(int user, Clock::time_point end, Outcome& out) {
  std::mt19937 random(unsigned(user) * 7919u + 1u);
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    ++out.failures;
    PQfinish(c);
    return;
  }
  auto ok = [](PGresult* r) {
    const auto st = PQresultStatus(r);
    const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    return good;
  };
  while (Clock::now() < end) {
    const int from = 1 + int(random() % (kRows - 9));
    const auto start = Clock::now();
    const std::string fromText = std::to_string(from);
    const char* searchArgs[1] = {fromText.c_str()};
    PGresult* found = PQexecParams(c, "select id, teller, navn from bench_concurrent where id between $1 and $1::int + 9 order by id",
                                   1, nullptr, searchArgs, nullptr, nullptr, 0);
    const int row = int(random() % 10);
    const std::string id = PQgetvalue(found, row, 0);
    const std::string seen = PQgetvalue(found, row, 1);
    PQclear(found);
    PQclear(PQexec(c, "BEGIN"));
    const char* lockArgs[1] = {id.c_str()};
    PGresult* locked = PQexecParams(c, "select teller from bench_concurrent where id = $1 for update nowait", 1, nullptr,
                                    lockArgs, nullptr, nullptr, 0);
    bool good = ok(locked) && seen == PQgetvalue(locked, 0, 0);
    PQclear(locked);
    if (good) {
      const std::string next = std::to_string(std::atoi(seen.c_str()) + 1);
      const char* updateArgs[2] = {next.c_str(), id.c_str()};
      PGresult* updated = PQexecParams(c, "update bench_concurrent set teller = $1 where id = $2", 2, nullptr,
                                       updateArgs, nullptr, nullptr, 0);
      good = ok(updated);
      PQclear(updated);
    }
    PQclear(PQexec(c, good ? "COMMIT" : "ROLLBACK"));
    good ? ++out.edits : ++out.refused;
    out.waited(Clock::now() - start);
  }
  PQfinish(c);
}

template <typename User>
double run(User user, Outcome& out) {
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds());
  std::vector<std::thread> users;
  for (int i = 0; i < kUsers; ++i) users.emplace_back([&, i] { user(i, end, out); });
  for (auto& t : users) t.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  setUpTable();
  Outcome plain;
  const double plainSeconds = run(plainUser, plain);
  const long long plainSum = counterSum();
  resetCounters();
  Outcome ours;
  const double ourSeconds = run(ourUser, ours);
  const long long ourSum = counterSum();

  std::fprintf(stderr, "ours: %lld edits, %lld refused, %lld failed to log on; plain: %lld edits, %lld refused\n",
               ours.edits.load(), ours.refused.load(), ours.failures.load(), plain.edits.load(), plain.refused.load());
  if (ourSum != ours.edits.load() || plainSum != plain.edits.load()) {
    std::fprintf(stderr, "lost update: counters sum to %lld, %lld edits reported\n", ourSum, ours.edits.load());
    return 1;
  }
  if (ours.failures.load() > 0 || ours.edits.load() == 0) return 1;
  const double ourRate = double(ours.edits.load()) / ourSeconds;
  const double plainRate = double(plain.edits.load()) / plainSeconds;
  oxa::bench::printMeasure("concurrent.edits_per_second", plainRate / ourRate, "ratio", 1.3);
  oxa::bench::printMeasure("concurrent.longest_wait", double(ours.longestWaitUs.load()) / 1000.0, "ms", 2000);
  return 0;
}
