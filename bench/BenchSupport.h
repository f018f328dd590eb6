#pragma once
// Benchmarks run against the demo database of scripts/bench (PGHOST, PGPORT and PGDATABASE point
// at it). Each compares our code with a baseline measured in the same run and prints one line:
//   <name>: <value> <unit> (goal <= <goal>)

#include "db/Session.h"

#include <benchmark/benchmark.h>
#include <QtCore/QString>
#include <memory>
#include <string>

namespace oxa::bench {

// A connected session as the superuser on the benchmark database.
std::unique_ptr<oxa::db::Session> newSession();
// libpq connection string of the benchmark database.
std::string connInfo();

// Runs the registered benchmarks and remembers each one's real time per iteration (ns). In turns:
// the repetitions of the benchmarks are run in a random order among each other, so that a machine
// whose speed drifts during the run weighs on both sides of a comparison alike.
void runRegistered(int argc, char** argv, bool inTurns = false);
// A benchmark's time per iteration; of one run with repetitions, their mean.
double nanosPerIteration(const std::string& benchmarkName);

void printMeasure(const std::string& name, double value, const std::string& unit, double goal);

// Two sides timed in turns, round by round, the side that goes first changing each round. The
// server's speed on a shared machine changes from one second to the next (the same statement
// takes 9.5 ms for a while, then 14): sides timed a second apart each see a different machine,
// sides in turns see the same. Each side times itself and gives its seconds for the round; a
// side that fails throws.
class InTurns {
 public:
  template <class First, class Second>
  void round(First&& first, Second&& second) {
    if (m_rounds++ % 2 == 0) {
      m_first += first();
      m_second += second();
    } else {
      m_second += second();
      m_first += first();
    }
  }
  // Mean seconds of a round of each.
  double first() const { return m_rounds ? m_first / double(m_rounds) : 0.0; }
  double second() const { return m_rounds ? m_second / double(m_rounds) : 0.0; }

 private:
  double m_first = 0, m_second = 0;
  long m_rounds = 0;
};

// Peak resident memory of the process so far, in bytes.
long peakRssBytes();

}  // namespace oxa::bench
