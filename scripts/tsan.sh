#!/usr/bin/env bash
# ThreadSanitizer run of the database layer's and the foundation's tests: the layers whose worker
# threads (reading connections, listeners, background opens and jobs, the session pool) meet the
# main thread. A build folder of its own (build-tsan, or $OXA_TSAN_BUILD_DIR) with its own private
# cluster; only those test binaries are built. Not part of the test command: it doubles its time.
#   scripts/tsan.sh [ctest arguments...]     e.g. -R platform_db_tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_TSAN_BUILD_DIR:-$root/build-tsan}
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
jobs=${OXA_JOBS:-$(nproc)}
# The tests' own support code takes part in their threads (waits, helpers), so it is instrumented
# with the two layers.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOXA_SANITIZE_THREAD=ON \
  "-DOXA_SANITIZE_LAYERS=platform;foundation;support" >/dev/null
targets=$(sed -n 's/^oxa_add_test(\([A-Za-z0-9_]*\).*/\1/p' \
  "$root"/tests/platform/*.txt "$root"/tests/platform/*.cmake \
  "$root"/tests/foundation/*.txt "$root"/tests/foundation/*.cmake)
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets
export QT_QPA_PLATFORM=offscreen
# The tests carry their layer as a label; ctest adds the cluster's and the databases' fixtures.
ctest --test-dir "$build" -j "${OXA_JOBS:-$(nproc)}" --output-on-failure --timeout 900 \
  -L '^(platform|foundation)$' "$@"
