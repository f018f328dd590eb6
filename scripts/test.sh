#!/usr/bin/env bash
# The test command: installs what is missing, builds every layer and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, starts a private PostgreSQL cluster (through
# ctest's fixture, which also stops it) and runs every test offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$root/build}
# Named, so that a build folder configured with fewer layers is instrumented whole again.
"$root/scripts/build.sh" -DOXA_SANITIZE=ON -DOXA_SANITIZE_LAYERS=ALL
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" -j "${OXA_JOBS:-$(nproc)}" --output-on-failure --timeout 600
