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
  if ldd "$lib" | grep -q 'libQt6Widgets'; then
    echo "$core loads QtWidgets:"
    ldd "$lib" | grep 'libQt6Widgets'
    fail=1
  fi
done
for binary in "$@"; do
  for lib in oxa_platform_core oxa_foundation_core; do
    if ! ldd "$binary" | grep -q "lib$lib.so"; then
      echo "$(basename "$binary") does not load lib$lib.so"
      fail=1
    fi
  done
done
exit $fail
