#!/usr/bin/env bash
# The test command: installs what is missing, builds the program optimised (Release) with warnings
# as errors, builds every layer and its tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts a private PostgreSQL cluster (through ctest's fixture, which also stops it) and runs every
# test offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$root/build}
# The optimiser finds warnings (values that may be used uninitialised, bounds) that the instrumented
# build does not: the optimised program and its packages, compiled as the benchmarks compile them,
# must build cleanly too. Only what the program needs, not the tests: this build shares no objects
# with the instrumented one, and goes first, as it takes the shorter time.
OXA_BUILD_DIR=${OXA_RELEASE_BUILD_DIR:-$root/build-release} "$root/scripts/build.sh" \
  -DCMAKE_BUILD_TYPE=Release -DOXA_WARNINGS_AS_ERRORS=ON -DOXA_BUILD_TESTS=OFF
# Named, so that a build folder configured with fewer layers is instrumented whole again.
"$root/scripts/build.sh" -DOXA_SANITIZE=ON -DOXA_SANITIZE_LAYERS=ALL
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" -j "${OXA_JOBS:-$(nproc)}" --output-on-failure --timeout 600
