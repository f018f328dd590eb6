#!/usr/bin/env bash
# scripts/lint.sh on a small tree of its own: a unit returning the data of a temporary byte array
# is named and fails the check; the same fault excused where it stands is not; once mended, the
# check passes.
set -euo pipefail
source_root=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src" "$tree/build"
cp "$source_root/scripts/lint.sh" "$tree/scripts/"
qt=$(pkg-config --variable=includedir Qt6Core)
cat >"$tree/src/Names.cpp" <<'CPP'
#include <QtCore/QByteArray>
#include <QtCore/QString>

const char* dangling(const QString& s) { return s.toUtf8().data(); }
const char* excused(const QString& s) {
  return s.toUtf8().data();  // clazy:exclude=returning-data-from-temporary
}
CPP
cat >"$tree/build/compile_commands.json" <<JSON
[{"directory": "$tree/build", "file": "$tree/src/Names.cpp",
  "command": "/usr/bin/c++ -std=c++20 -fPIC -isystem $qt -isystem $qt/QtCore -Werror -c $tree/src/Names.cpp"}]
JSON

fail() { echo "FEIL: $*"; exit 1; }

status=0
out=$(OXA_JOBS=1 bash "$tree/scripts/lint.sh" "$tree/build") || status=$?
[[ $status -eq 1 ]] || fail "a finding ended the check with $status, not 1: $out"
grep -q '^src/Names.cpp:4:.*returning-data-from-temporary' <<<"$out" || fail "the fault was not named: $out"
! grep -q '^src/Names.cpp:6:' <<<"$out" || fail "the excused line was named: $out"

sed -i 's/const char\* dangling(const QString& s) { return s.toUtf8().data(); }/QByteArray dangling(const QString\& s) { return s.toUtf8(); }/' \
  "$tree/src/Names.cpp"
out=$(OXA_JOBS=1 bash "$tree/scripts/lint.sh" "$tree/build") || fail "the mended unit still fails: $out"
echo "ok"
