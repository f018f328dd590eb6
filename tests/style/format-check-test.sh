#!/usr/bin/env bash
# scripts/format.sh on a small tree of its own: --check names the file laid out otherwise and
# fails, leaving it as it was; the formatting run mends it, and the check then passes.
set -euo pipefail
source_root=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src/a" "$tree/tests" "$tree/bench"
cp "$source_root/scripts/format.sh" "$tree/scripts/"
cp "$source_root/.clang-format" "$tree/"
printf 'namespace a {\n\nint twice(int x) { return 2 * x; }\n\n}  // namespace a\n' >"$tree/src/a/Good.cpp"
printf 'namespace a {\nint   thrice(int x)\n{\n  return 3*x;\n}\n}\n' >"$tree/src/a/Bad.cpp"
cp "$tree/src/a/Bad.cpp" "$tree/bad.orig"

fail() { echo "FEIL: $*"; exit 1; }

status=0
out=$(bash "$tree/scripts/format.sh" --check) || status=$?
[[ $status -eq 1 ]] || fail "--check on an unformatted file ended with $status, not 1: $out"
grep -qx 'src/a/Bad.cpp' <<<"$out" || fail "--check did not name src/a/Bad.cpp: $out"
! grep -q 'Good.cpp' <<<"$out" || fail "--check named a formatted file: $out"
cmp -s "$tree/src/a/Bad.cpp" "$tree/bad.orig" || fail "--check changed the file"

bash "$tree/scripts/format.sh"
grep -q '^int thrice(int x) { return 3 \* x; }$' "$tree/src/a/Bad.cpp" ||
  fail "the file was not laid out: $(cat "$tree/src/a/Bad.cpp")"
out=$(bash "$tree/scripts/format.sh" --check) || fail "--check after formatting failed: $out"
echo "ok"
