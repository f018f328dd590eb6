#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a private PostgreSQL cluster (through
# ctest's fixture, which also stops it) and runs every test offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -j "${OXA_JOBS:-$(nproc)}" --output-on-failure --timeout 600
