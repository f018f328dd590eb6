#!/usr/bin/env bash
# Runs clazy's checks for Qt mistakes over the program's own sources (src/), with the compile
# commands of a build folder (default build/, or $OXA_BUILD_DIR, or the first argument), and fails
# naming every finding. Sources named after the build folder are checked alone. The build folder must have been built: the forms' generated headers are
# read from it. A finding that is meant is excused where it stands, with its reason:
#   // clazy:exclude=<check>  (the reason)
# Only checks that point at real faults are on: a wrong context or a dangling temporary, not taste.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${OXA_BUILD_DIR:-$root/build}}" && pwd)
shift || true
only=()
for f in "$@"; do only+=("$(realpath "$f")"); done
jobs=${OXA_JOBS:-$(nproc)}

CHECKS=(
  connect-3arg-lambda            # a lambda connected without a context object outlives its captures
  lambda-in-connect              # a lambda that captures locals by reference, connected
  connect-non-signal             # connecting a method that is no signal
  old-style-connect              # SIGNAL()/SLOT() strings, checked only at run time
  overridden-signal              # a signal hiding a base class's member
  incorrect-emit                 # emit on a non-signal, or a signal called without emit
  lambda-unique-connection       # Qt::UniqueConnection, which lambdas cannot honour
  detaching-temporary            # a temporary container detached and thrown away
  returning-data-from-temporary  # data() of a temporary QByteArray returned: dangling
  temporary-iterator             # begin() and end() of two different temporaries
  writing-to-temporary           # a setter called on a temporary copy
  mutable-container-key          # a key whose value may change under the container
  auto-unexpected-qstringbuilder # auto holding a QStringBuilder of dangling temporaries
  qstring-arg                    # .arg(a).arg(b), where a's text may hold %1
  wrong-qevent-cast              # casting an event to the class of another type
  child-event-qobject-cast       # qobject_cast on a child event's half-made object
)

if ! command -v clazy-standalone >/dev/null; then
  echo "Fant ikke clazy-standalone (Debian-pakken clazy; scripts/deps.sh installerer den)." >&2
  exit 2
fi
if [[ ! -f $build/compile_commands.json ]]; then
  echo "Fant ikke $build/compile_commands.json: bygg først (scripts/build.sh)." >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The build's precompiled headers are GCC's: clang cannot read them, so each unit includes a
# copy of the plain header instead (next to which there is no precompiled one). Only the
# program's own units are checked; the generated ones (moc, resources) are Qt's.
python3 - "$build/compile_commands.json" "$work" "$root/src/" "$build/" "${only[@]}" <<'PY'
import json, re, shutil, sys, os
source, work, src, build = sys.argv[1:5]
only = set(sys.argv[5:])
entries, files = [], []
for e in json.load(open(source)):
    f = os.path.join(e["directory"], e["file"])
    if not f.startswith(src) or f.startswith(build) or (only and f not in only):
        continue
    command = e["command"]
    for header in set(re.findall(r"-include (\S+/cmake_pch\.hxx)", command)):
        copy = os.path.join(work, os.path.basename(os.path.dirname(header)) + ".hxx")
        if not os.path.exists(copy):
            shutil.copy(header, copy)
        command = command.replace(header, copy)
    e["command"] = command
    entries.append(e)
    files.append(f)
json.dump(entries, open(os.path.join(work, "compile_commands.json"), "w"))
open(os.path.join(work, "files"), "w").write("".join(f + "\0" for f in sorted(set(files))))
PY

units=$(tr -cd '\0' <"$work/files" | wc -c)
if [[ $units -eq 0 ]]; then
  echo "Ingen enheter å sjekke i $build/compile_commands.json." >&2
  exit 2
fi

checks=$(IFS=,; echo "${CHECKS[*]}")
mkdir "$work/out"
status=0
# Each unit reports into a file of its own, as units checked side by side would mix their lines.
xargs -0 -P "$jobs" -n 1 bash -c \
  'clazy-standalone -p "$0" -checks="$1" -header-filter="$2.*" -extra-arg=-Wno-error "$3" \
     >"$0/out/$(basename "$3").$$" 2>&1' \
  "$work" "$checks" "$root/src/" <"$work/files" || status=$?
findings=$(cat "$work"/out/* | grep -E ': warning: .*\[-Wclazy-' | sed "s|^$root/||" | sort -u || true)
if [[ $status -ne 0 ]]; then
  echo "clazy-standalone feilet (status $status):" >&2
  cat "$work"/out/* | grep -E ': (error|fatal error):' | sort -u | head -20 >&2
  exit 2
fi
if [[ -n $findings ]]; then
  echo "$(wc -l <<<"$findings") funn fra clazy:"
  echo "$findings"
  exit 1
fi
echo "Ingen funn fra clazy ($units enheter)."
