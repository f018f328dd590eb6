#!/usr/bin/env bash
# Lays out the C++ sources of src/, tests/ and bench/ with the tree's .clang-format, in place.
# With --check it changes nothing: it names every file whose layout differs and fails when there
# is one (the test command's style.format).
# The formatter is pinned to clang-format 14: another version lays out the same code differently,
# and the check would then fail on code nobody touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "Bruk: $0 [--check]" >&2; exit 2 ;;
esac

formatter=${OXA_CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null; then
  echo "Fant ikke $formatter (Debian-pakken clang-format-14; scripts/deps.sh installerer den)." >&2
  exit 2
fi
version=$("$formatter" --version)
if [[ $version != *"version 14."* ]]; then
  echo "$formatter er ikke versjon 14: $version" >&2
  exit 2
fi

jobs=${OXA_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z >"$work/files"

if [[ $check -eq 0 ]]; then
  xargs -0 -P "$jobs" -n 40 "$formatter" -i --style=file <"$work/files"
  exit 0
fi

# --dry-run reports every place that would change, as file:line:col, and still succeeds; a
# failure is the formatter's own (a file it cannot read). Each batch reports into a file of its
# own, as batches running side by side would mix their lines on one stream.
status=0
xargs -0 -P "$jobs" -n 40 bash -c '"$0" --dry-run --style=file "$@" 2>"$(mktemp -p "'"$work"'" report.XXXXXX)"' \
  "$formatter" <"$work/files" || status=$?
if [[ $status -ne 0 ]]; then
  echo "$formatter feilet (status $status):" >&2
  cat "$work"/report.* | grep -vE '^ |^\^|: warning: code should be clang-formatted' | head -20 >&2
  exit 2
fi
unformatted=$(cat "$work"/report.* | grep -oE '^[^:]+:[0-9]+:[0-9]+: warning: code should be clang-formatted' |
              cut -d: -f1 | sort -u || true)
if [[ -n $unformatted ]]; then
  count=$(wc -l <<<"$unformatted")
  echo "$count filer er ikke formatert etter .clang-format (rett dem med scripts/format.sh):"
  echo "$unformatted"
  exit 1
fi
echo "Alle filene er formaterte."
