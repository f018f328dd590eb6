// Twenty users at once on the first 200 photo cards of the demo database for a minute
// (OXA_BENCH_SECONDS changes it): each searches ten cards read-only, picks one, edits it through a
// data set (row lock without waiting, compare, update by key, read back, commit) and goes on; an
// edit refused because another user holds or changed the card is searched again. Against it,
// twenty plain libpq clients send the same statements in the same order (search; BEGIN; lock the
// row NOWAIT; UPDATE; COMMIT). Each edit adds one to the card's width, so the widths tell whether
// an update was lost. The cards get their widths back afterwards.
// Prints edits per second of theirs against ours, and the longest any edit of ours waited for its
// answer; fails when an update was lost, a user could not log on, or a user still hangs half a
// minute after the end (a deadlock or a lock wait nobody answered).
#include "BenchSupport.h"
#include "db/DataSet.h"
#include "db/DbError.h"

#include <libpq-fe.h>

#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

constexpr const char* kCards = "foto.fotokort where fotokort_id between 1 and 200";

// The widths as they were, kept in a table of the benchmark's own until they are put back.
void keepWidths() {
  auto s = oxa::bench::newSession();
  s->executeRaw(QByteArray("drop table if exists bench_fotokort_breidde; "
                           "create table bench_fotokort_breidde as select fotokort_id, breidde_cm from ") + kCards);
}

void restoreWidths() {
  auto s = oxa::bench::newSession();
  s->executeRaw(
      "update foto.fotokort f set breidde_cm = b.breidde_cm from bench_fotokort_breidde b "
      "where f.fotokort_id = b.fotokort_id; drop table bench_fotokort_breidde");
}

double widthSum() {
  auto s = oxa::bench::newSession();
  oxa::db::Result r = s->execute(QByteArray("select coalesce(sum(breidde_cm), 0) from ") + kCards);
  return std::atof(PQgetvalue(r.get(), 0, 0));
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
  ds.setSql(QStringLiteral("select fotokort_id, breidde_cm, tittel from foto.fotokort "
                           "where fotokort_id between :fra and :fra + 9 order by fotokort_id"));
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
      auto& width = ds.fieldByName(QStringLiteral("breidde_cm"));
      width.setAsFloat(width.asFloat() + 1.0);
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
    PGresult* found = PQexecParams(c,
                                   "select fotokort_id, breidde_cm, tittel from foto.fotokort "
                                   "where fotokort_id between $1 and $1::int + 9 order by fotokort_id",
                                   1, nullptr, searchArgs, nullptr, nullptr, 0);
    const int row = int(random() % 10);
    const std::string id = PQgetvalue(found, row, 0);
    const std::string seen = PQgetvalue(found, row, 1);
    PQclear(found);
    PQclear(PQexec(c, "BEGIN"));
    const char* lockArgs[1] = {id.c_str()};
    PGresult* locked = PQexecParams(c, "select breidde_cm from foto.fotokort where fotokort_id = $1 for update nowait",
                                    1, nullptr, lockArgs, nullptr, nullptr, 0);
    bool good = ok(locked) && seen == PQgetvalue(locked, 0, 0);
    PQclear(locked);
    if (good) {
      const std::string next = QByteArray::number(std::atof(seen.c_str()) + 1.0, 'f', 1).toStdString();
      const char* updateArgs[2] = {next.c_str(), id.c_str()};
      PGresult* updated = PQexecParams(c, "update foto.fotokort set breidde_cm = $1 where fotokort_id = $2", 2,
                                       nullptr, updateArgs, nullptr, nullptr, 0);
      good = ok(updated);
      PQclear(updated);
    }
    PQclear(PQexec(c, good ? "COMMIT" : "ROLLBACK"));
    good ? ++out.edits : ++out.refused;
    out.waited(Clock::now() - start);
  }
  PQfinish(c);
}

// Runs the twenty users until the end; a user that has not come back half a minute after it is
// hanging, and the benchmark fails at once instead of waiting with it.
template <typename User>
double run(User user, Outcome& out) {
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds());
  std::atomic<int> running{kUsers};
  std::vector<std::thread> users;
  for (int i = 0; i < kUsers; ++i)
    users.emplace_back([&, i] {
      user(i, end, out);
      --running;
    });
  while (running.load() > 0) {
    if (Clock::now() > end + std::chrono::seconds(30)) {
      std::fprintf(stderr, "%d users still wait half a minute after the end\n", running.load());
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (auto& t : users) t.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool noUpdateLost(const char* who, double before, double after, const Outcome& out) {
  // Widths have one decimal: the sums are exact to well below one edit.
  const long long added = std::llround(after - before);
  if (added == out.edits.load()) return true;
  std::fprintf(stderr, "%s: lost update: the widths grew by %lld, %lld edits were reported\n", who, added,
               out.edits.load());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  keepWidths();
  Outcome plain;
  const double plainBefore = widthSum();
  const double plainSeconds = run(plainUser, plain);
  const double plainAfter = widthSum();
  Outcome ours;
  const double ourSeconds = run(ourUser, ours);
  const double ourAfter = widthSum();
  restoreWidths();

  std::fprintf(stderr, "ours: %lld edits, %lld refused, %lld failed to log on; plain: %lld edits, %lld refused\n",
               ours.edits.load(), ours.refused.load(), ours.failures.load(), plain.edits.load(), plain.refused.load());
  const bool sound = noUpdateLost("plain", plainBefore, plainAfter, plain) && noUpdateLost("ours", plainAfter, ourAfter, ours);
  if (!sound || ours.failures.load() > 0 || plain.failures.load() > 0 || ours.edits.load() == 0) return 1;
  const double ourRate = double(ours.edits.load()) / ourSeconds;
  const double plainRate = double(plain.edits.load()) / plainSeconds;
  oxa::bench::printMeasure("concurrent.edits_per_second", plainRate / ourRate, "ratio", 1.3);
  oxa::bench::printMeasure("concurrent.longest_wait", double(ours.longestWaitUs.load()) / 1000.0, "ms", 2000);
  return 0;
}
