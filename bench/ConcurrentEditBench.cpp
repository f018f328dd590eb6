// Twenty users at once on the first 200 photo cards of the demo database for a minute
// (OXA_BENCH_SECONDS changes it): each searches ten cards read-only, picks one, edits it through a
// data set (row lock without waiting, compare, update by key, read back, commit) and goes on; an
// edit refused because another user holds or changed the card is searched again. Against it,
// twenty plain libpq clients send the same statements in the same order (search; BEGIN; lock the
// row NOWAIT and compare it; UPDATE; read the row back through the search; COMMIT). Each edit adds
// one to the card's width, so the widths tell whether an update was lost. The cards get their
// widths back afterwards.
// Both sides log on before the clock starts and take turns in rounds of ten seconds (theirs, ours,
// ours, theirs, ...), so that a machine whose load changes during the run weighs on both alike.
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
constexpr int kRoundSeconds = 10;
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
                           "create table bench_fotokort_breidde as select fotokort_id, breidde_cm from ") +
                kCards);
}

// A million updates leave the cards' table full of dead rows: the benchmarks run after this one
// would read through them, with the server's vacuum at work beside them. It is vacuumed here, on a
// connection of its own, as vacuum runs outside a transaction.
void restoreWidths() {
  auto s = oxa::bench::newSession();
  s->executeRaw("update foto.fotokort f set breidde_cm = b.breidde_cm from bench_fotokort_breidde b "
                "where f.fotokort_id = b.fotokort_id; drop table bench_fotokort_breidde");
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  PGresult* r = PQexec(c, "vacuum (analyze) foto.fotokort");
  if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "vacuum: %s", PQerrorMessage(c));
  PQclear(r);
  PQfinish(c);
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
  double seconds = 0;
  long long widthGrowth = 0;
  void waited(Clock::duration d) {
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    long long seen = longestWaitUs.load();
    while (us > seen && !longestWaitUs.compare_exchange_weak(seen, us)) {
    }
  }
};

// One of our users: a logged-on session and the data set of its searches.
struct OurUser {
  std::mt19937 random;
  std::unique_ptr<oxa::db::Session> session;
  std::unique_ptr<oxa::db::DataSet> ds;
};

struct PlainUser {
  std::mt19937 random;
  PGconn* conn = nullptr;
  PlainUser() = default;
  PlainUser(const PlainUser&) = delete;
  PlainUser& operator=(const PlainUser&) = delete;
  ~PlainUser() {
    if (conn) PQfinish(conn);
  }
};

bool logOn(OurUser& u, int user) {
  u.random.seed(unsigned(user) * 7919u + 1u);
  try {
    u.session = oxa::bench::newSession();
  } catch (const oxa::db::DbError&) {
    return false;
  }
  u.ds = std::make_unique<oxa::db::DataSet>();
  u.ds->setSession(u.session.get());
  u.ds->setSql(QStringLiteral("select fotokort_id, breidde_cm, tittel from foto.fotokort "
                              "where fotokort_id between :fra and :fra + 9 order by fotokort_id"));
  u.ds->setStatementReadOnly(true);
  u.ds->setReadBuffer(25);
  return true;
}

bool logOn(PlainUser& u, int user) {
  u.random.seed(unsigned(user) * 7919u + 1u);
  u.conn = PQconnectdb(oxa::bench::connInfo().c_str());
  return PQstatus(u.conn) == CONNECTION_OK;
}

void work(OurUser& u, Clock::time_point end, Outcome& out) {
  oxa::db::DataSet& ds = *u.ds;
  while (Clock::now() < end) {
    const int from = 1 + int(u.random() % (kRows - 9));
    const auto start = Clock::now();
    try {
      ds.close();
      ds.setVariable(QStringLiteral("fra"), from);
      ds.open();
      ds.setRecNo(int(u.random() % 10));
      ds.edit();
      auto& width = ds.fieldByName(QStringLiteral("breidde_cm"));
      width.setAsFloat(width.asFloat() + 1.0);
      ds.post();  // commits
      ++out.edits;
    } catch (const oxa::db::DbError&) {
      // Locked or changed by another user: answered at once; the user searches again.
      if (ds.active() && ds.state() != oxa::db::DataSetState::Browse) ds.cancel();
      u.session->rollback();
      ++out.refused;
    }
    out.waited(Clock::now() - start);
  }
}

void work(PlainUser& u, Clock::time_point end, Outcome& out) {
  PGconn* c = u.conn;
  auto ok = [](PGresult* r) {
    const auto st = PQresultStatus(r);
    const bool good = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    return good;
  };
  while (Clock::now() < end) {
    const int from = 1 + int(u.random() % (kRows - 9));
    const auto start = Clock::now();
    const std::string fromText = std::to_string(from);
    const char* searchArgs[1] = {fromText.c_str()};
    PGresult* found = PQexecParams(c,
                                   "select fotokort_id, breidde_cm, tittel from foto.fotokort "
                                   "where fotokort_id between $1 and $1::int + 9 order by fotokort_id",
                                   1, nullptr, searchArgs, nullptr, nullptr, 0);
    const int row = int(u.random() % 10);
    if (!ok(found) || PQntuples(found) <= row) {
      PQclear(found);
      ++out.failures;
      return;
    }
    const std::string id = PQgetvalue(found, row, 0);
    const std::string seen = PQgetvalue(found, row, 1);
    const std::string title = PQgetvalue(found, row, 2);
    PQclear(found);
    PQclear(PQexec(c, "BEGIN"));
    const char* lockArgs[1] = {id.c_str()};
    PGresult* locked = PQexecParams(c,
                                    "select fotokort_id, breidde_cm, tittel from foto.fotokort "
                                    "where fotokort_id = $1 for update nowait",
                                    1, nullptr, lockArgs, nullptr, nullptr, 0);
    bool good = ok(locked) && PQntuples(locked) == 1 && id == PQgetvalue(locked, 0, 0) &&
                seen == PQgetvalue(locked, 0, 1) && title == PQgetvalue(locked, 0, 2);
    PQclear(locked);
    if (good) {
      const std::string next = QByteArray::number(std::atof(seen.c_str()) + 1.0, 'f', 1).toStdString();
      const char* updateArgs[2] = {next.c_str(), id.c_str()};
      PGresult* updated = PQexecParams(c, "update foto.fotokort set breidde_cm = $1 where fotokort_id = $2", 2, nullptr,
                                       updateArgs, nullptr, nullptr, 0);
      good = ok(updated) && std::atoi(PQcmdTuples(updated)) == 1;
      PQclear(updated);
    }
    if (good) {
      // The row as it now stands, through the search it was found by.
      const char* readArgs[2] = {fromText.c_str(), id.c_str()};
      PGresult* read = PQexecParams(c,
                                    "select * from (select fotokort_id, breidde_cm, tittel from foto.fotokort "
                                    "where fotokort_id between $1 and $1::int + 9 order by fotokort_id) r "
                                    "where r.fotokort_id = $2",
                                    2, nullptr, readArgs, nullptr, nullptr, 0);
      good = ok(read) && PQntuples(read) == 1;
      PQclear(read);
    }
    PQclear(PQexec(c, good ? "COMMIT" : "ROLLBACK"));
    good ? ++out.edits : ++out.refused;
    out.waited(Clock::now() - start);
  }
}

// One round of the twenty users of one side; a user that has not come back half a minute after
// its end is hanging, and the benchmark fails at once instead of waiting with it.
template <typename User>
void runRound(const char* who, std::vector<User>& users, int seconds, Outcome& out) {
  const double before = widthSum();
  const long long editsAtStart = out.edits.load();
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::atomic<int> running{int(users.size())};
  std::vector<std::thread> threads;
  for (User& u : users)
    threads.emplace_back([&] {
      work(u, end, out);
      --running;
    });
  while (running.load() > 0) {
    if (Clock::now() > end + std::chrono::seconds(30)) {
      std::fprintf(stderr, "%d users still wait half a minute after the end\n", running.load());
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& t : threads) t.join();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  out.seconds += took;
  // Widths have one decimal: the sums are exact to well below one edit.
  out.widthGrowth += std::llround(widthSum() - before);
  std::fprintf(stderr, "%s: %.0f edits per second\n", who, double(out.edits.load() - editsAtStart) / took);
}

template <typename User>
bool logOnAll(std::vector<User>& users) {
  users = std::vector<User>(kUsers);
  for (int i = 0; i < kUsers; ++i)
    if (!logOn(users[size_t(i)], i)) return false;
  return true;
}

bool noUpdateLost(const char* who, const Outcome& out) {
  if (out.widthGrowth == out.edits.load()) return true;
  std::fprintf(stderr, "%s: lost update: the widths grew by %lld, %lld edits were reported\n", who, out.widthGrowth,
               out.edits.load());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  keepWidths();
  std::vector<PlainUser> plainUsers;
  std::vector<OurUser> ourUsers;
  if (!logOnAll(plainUsers) || !logOnAll(ourUsers)) {
    std::fprintf(stderr, "a user could not log on\n");
    restoreWidths();
    return 1;
  }
  Outcome plain, ours;
  // Rounds in the order theirs, ours, ours, theirs, theirs, ours...: a steady drift of the
  // machine's load falls on both sides alike.
  const int total = seconds();
  for (int done = 0, i = 0; done < total; ++i) {
    const int length = std::min(kRoundSeconds, total - done);
    const bool theirsFirst = (i / 2) % 2 == 0;
    if ((i % 2 == 0) == theirsFirst) runRound("plain", plainUsers, length, plain);
    else runRound("ours", ourUsers, length, ours);
    if (i % 2 == 1) done += length;
  }
  plainUsers.clear();
  ourUsers.clear();
  restoreWidths();

  std::fprintf(stderr, "ours: %lld edits, %lld refused in %.1f s; plain: %lld edits, %lld refused in %.1f s\n",
               ours.edits.load(), ours.refused.load(), ours.seconds, plain.edits.load(), plain.refused.load(),
               plain.seconds);
  const bool sound = noUpdateLost("plain", plain) && noUpdateLost("ours", ours);
  if (!sound || ours.failures.load() > 0 || plain.failures.load() > 0 || ours.edits.load() == 0) return 1;
  const double ourRate = double(ours.edits.load()) / ours.seconds;
  const double plainRate = double(plain.edits.load()) / plain.seconds;
  oxa::bench::printMeasure("concurrent.edits_per_second", plainRate / ourRate, "ratio", 0.8);
  oxa::bench::printMeasure("concurrent.longest_wait", double(ours.longestWaitUs.load()) / 1000.0, "ms", 2000);
  return 0;
}
