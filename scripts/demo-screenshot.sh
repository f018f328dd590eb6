#!/usr/bin/env bash
# Starts the run command under Xvfb, waits for the program's main window and takes a picture of
# the whole display, so that anyone can see the real window: first as the run command starts it
# without arguments (the explorer at the registrar's saved lists, the things searched with the
# first one in the viewer), then with the registrar's saved list of weapons opened from the
# explorer by the program's --open switch, in a second picture beside the first, named with
# "_windows":
#
#   bash scripts/demo-screenshot.sh [FILE]     (default build/test-artifacts/demo_xvfb.png,
#                                               and build/test-artifacts/demo_xvfb_windows.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/test-artifacts/demo_xvfb.png}
"$root/scripts/deps.sh"
mkdir -p "$(dirname "$out")"
# Build and start the database first, so that the wait below is only the program's start.
OXA_DEMO_PREPARE_ONLY=1 bash "$root/scripts/run-demo.sh" >/dev/null 2>&1 || true

# One start of the program under Xvfb, with the arguments after the file and the seconds to let
# it settle; a picture of the display
# once the main window shows and has settled.
picture() {
  local file=$1 settle=$2
  shift 2
  OUT="$file" ROOT="$root" SETTLE="$settle" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  bash "$ROOT/scripts/run-demo.sh" "$@" >"$OUT.log" 2>&1 &
  app=$!
  found=""
  for _ in $(seq 1 120); do
    if xdotool search --onlyvisible --name "OXA" >/dev/null 2>&1; then found=1; break; fi
    if ! kill -0 "$app" 2>/dev/null; then break; fi
    sleep 1
  done
  if [ -z "$found" ]; then
    echo "Hovedvinduet kom ikke fram; se $OUT.log" >&2
    kill "$app" 2>/dev/null || true
    exit 1
  fi
  sleep "$SETTLE"  # let the window paint its contents and its windows search
  import -window root "$OUT"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
' picture "$@"
  echo "Skjermbilde: $file"
}

picture "$out" 10
# The saved list of weapons in a search window of its own, with its first object in the viewer.
picture "${out%.png}_windows.png" 10 \
  --open "Utvalg/Registrator/Arbeidslister/Våpen til utstillinga" --show-object
