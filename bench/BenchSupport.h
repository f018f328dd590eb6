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

// Peak resident memory of the process so far, in bytes.
long peakRssBytes();

}  // namespace oxa::bench
