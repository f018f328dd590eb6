/*
 * Connects benchmarks to their database, runs them and turns their times into measure lines.
 * runRegistered passes a collecting reporter to the benchmark library, which fills a map of
 * nanoseconds by benchmark name; nanosPerIteration reads that map, so it gives 0 until a run has
 * finished. The map is kept for the whole process, and a later result of the same name replaces
 * the earlier one.
 */
#include "BenchSupport.h"

#include <cstdio>
#include <map>
#include <vector>
#include <sys/resource.h>

namespace oxa::bench {

namespace {
std::map<std::string, double> g_times;

class Collector : public ::benchmark::ConsoleReporter {
 public:
  // Plain text: the measure lines after the table are read by scripts.
  Collector() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // Failed runs are left out. Times are brought to nanoseconds, so 2.5 ms is stored as
    // 2,500,000.
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        g_times[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == ::benchmark::kNanosecond    ? 1.0
                                                                 : r.time_unit == ::benchmark::kMicrosecond ? 1e3
                                                                 : r.time_unit == ::benchmark::kMillisecond ? 1e6
                                                                                                            : 1e9);
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

std::string connInfo() {
  const char* db = getenv("PGDATABASE");
  return std::string("dbname=") + (db && *db ? db : "oxa_demo") + " user=postgres";
}

std::unique_ptr<db::Session> newSession() {
  auto s = std::make_unique<db::Session>();
  s->setLogonDatabase(QString::fromStdString(connInfo()));
  s->logOn();
  return s;
}

void runRegistered(int argc, char** argv, bool inTurns) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (inTurns) args.push_back(interleave);
  int count = int(args.size());
  // The closing null is added after counting, as argv requires.
  args.push_back(nullptr);
  ::benchmark::Initialize(&count, args.data());
  Collector reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
}

double nanosPerIteration(const std::string& name) {
  // Repetitions yield an aggregate named with "_mean"; a single run has only its plain name.
  auto it = g_times.find(name + "_mean");
  if (it == g_times.end()) it = g_times.find(name);
  return it == g_times.end() ? 0.0 : it->second;
}

void printMeasure(const std::string& name, double value, const std::string& unit, double goal) {
  std::printf("%s: %.2f %s (goal <= %g)\n", name.c_str(), value, unit.c_str(), goal);
  std::fflush(stdout);
}

long peakRssBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux reports this figure in kilobytes.
  return u.ru_maxrss * 1024L;
}

}  // namespace oxa::bench
