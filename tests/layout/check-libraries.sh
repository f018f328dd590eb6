#!/usr/bin/env bash
# Checks the libraries as built: the core halves need no QtWidgets (not even through another
# library), and the test binaries load our shared libraries rather than copies of their own.
set -euo pipefail
libdir=$1
shift
fail=0
for core in oxa_platform_core oxa_foundation_core oxa_search_core; do
  lib="$libdir/lib$core.so"
  if [[ ! -f $lib ]]; then
    echo "missing: $lib"
    fail=1
    continue
  fi
  # ldd's whole output first: grep -q stops reading early, and under pipefail ldd's broken pipe
  # would count as a failure.
  loaded=$(ldd "$lib")
  if grep -q 'libQt6Widgets' <<<"$loaded"; then
    echo "$core loads QtWidgets:"
    grep 'libQt6Widgets' <<<"$loaded"
    fail=1
  fi
done
for binary in "$@"; do
  loaded=$(ldd "$binary")
  for lib in oxa_platform_core oxa_foundation_core; do
    if ! grep -q "lib$lib.so" <<<"$loaded"; then
      echo "$(basename "$binary") does not load lib$lib.so"
      fail=1
    fi
  done
done
exit $fail
