#!/usr/bin/env bash
# The cluster scripts never follow a link planted at a cluster folder's path, never use or change
# a folder of another user, and use a private folder of their own again. Runs as root (where the
# scripts hand the folder to `postgres`) and as any other user.
#
#   cluster-folder-test.sh SCRIPTS_DIR
set -uo pipefail
scripts=${1:?scripts folder missing}
pgcluster=$scripts/pgcluster.sh
me=$(id -u)
port=$((20000 + RANDOM % 20000))

work=$(mktemp -d /tmp/oxa-script-test.XXXXXXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FEIL: $*" >&2; failures=$((failures + 1)); }

# Runs the script, which must fail with a message that contains the words given.
expect_refused() {
  local what=$1 words=$2 out
  shift 2
  if out=$("$@" 2>&1); then
    fail "$what: godtatt (${out:-ingen utskrift})"
  elif [[ "$out" != *"$words"* ]]; then
    fail "$what: feil melding: $out"
  else
    echo "ok: $what: $out"
  fi
}

expect_same() {
  local what=$1 path=$2 before=$3 now
  now=$(stat -c '%U:%G %a' -- "$path")
  [ "$now" = "$before" ] || fail "$what: $path endret fra $before til $now"
}

# A link planted at the path, pointing at a folder of the planter's (here one of ours that the
# scripts would otherwise hand to `postgres` and make private), at a file, and at nothing yet.
target=$work/target
mkdir -m 755 "$target"
echo data >"$target/file"
chmod 644 "$target/file"
before=$(stat -c '%U:%G %a' -- "$target")
before_file=$(stat -c '%U:%G %a' -- "$target/file")
ln -s "$target" "$work/link-dir"
ln -s "$target/file" "$work/link-file"
ln -s "$work/nothing-yet" "$work/link-dangling"
for link in link-dir link-file link-dangling; do
  for cmd in start folder stop; do
    expect_refused "$cmd på lenke $link" "symbolsk lenke" bash "$pgcluster" "$cmd" "$work/$link" "$port"
  done
  expect_refused "test-cluster.sh stop på lenke $link" "symbolsk lenke" \
    bash "$scripts/test-cluster.sh" stop "$work/$link"
  [ -L "$work/$link" ] || fail "lenken $link er borte"
done
expect_same "lenkens mappe" "$target" "$before"
expect_same "lenkens fil" "$target/file" "$before_file"
[ "$(ls -A "$target")" = file ] || fail "noe ble laget i lenkens mappe: $(ls -A "$target")"
[ ! -e "$work/nothing-yet" ] || fail "lenkens mål ble laget"

# A folder of another user. As root one is made for the test; any other user takes one of
# root's, which none but root may change (the owner is checked before the mode).
if [ "$me" -eq 0 ]; then
  foreign=$work/foreign
  mkdir -m 700 "$foreign"
  chown 65534:65534 "$foreign"  # nobody, also where it has no name
else
  foreign=/
fi
before=$(stat -c '%U:%G %a' -- "$foreign")
for cmd in start folder stop; do
  expect_refused "$cmd på en annen brukers mappe" "eies av en annen bruker" \
    bash "$pgcluster" "$cmd" "$foreign" "$port"
done
expect_same "en annen brukers mappe" "$foreign" "$before"
if [ "$me" -eq 0 ]; then
  [ -z "$(ls -A "$foreign")" ] || fail "noe ble laget i en annen brukers mappe"
  # A folder made under a folder of another user could be swapped by that user.
  expect_refused "ny mappe under en annen brukers mappe" "mappa over den" \
    bash "$pgcluster" folder "$foreign/cluster"
fi

# A folder of ours that others may enter is not made private behind the user's back: refused.
open=$work/open
mkdir -m 755 "$open"
expect_refused "mappe som ikke er privat" "ikke privat" bash "$pgcluster" start "$open" "$port"
expect_same "mappe som ikke er privat" "$open" "$(stat -c '%U:%G' -- "$open") 755"

# Used: a new folder is made private (and, as root, the server user's); a private folder of ours,
# or the server user's when root, is used again.
server_user=$(id -un)
[ "$me" -ne 0 ] || server_user=postgres
fresh=$work/fresh
bash "$pgcluster" folder "$fresh" || fail "en ny mappe ble ikke laget"
[ "$(stat -c '%U %a' -- "$fresh" 2>/dev/null)" = "$server_user 700" ] \
  || fail "ny mappe: $(stat -c '%U %a' -- "$fresh" 2>&1), ventet $server_user 700"
bash "$pgcluster" folder "$fresh" || fail "egen private mappe ble ikke brukt igjen"
mine=$work/mine
mkdir -m 700 "$mine"
bash "$pgcluster" folder "$mine" || fail "egen private mappe ble ikke godtatt"

# A folder named in a record: made fresh by mktemp, used again, refused once it became a link.
record=$work/build/demo-cluster
mkdir -m 755 "$work/build"
first=$(bash "$pgcluster" fresh "$record" oxa-script-test-cluster) || fail "ingen ny mappe fra fresh"
[ "$(cat "$record")" = "$first" ] || fail "fresh skrev ikke mappa i $record"
[[ "$first" == /tmp/oxa-script-test-cluster.* ]] || fail "fresh laget $first"
[ "$(stat -c '%U %a' -- "$first" 2>/dev/null)" = "$server_user 700" ] || fail "fresh: $first er ikke privat"
second=$(bash "$pgcluster" fresh "$record" oxa-script-test-cluster) || fail "fresh brukte ikke mappa igjen"
[ "$second" = "$first" ] || fail "fresh laget en ny mappe ($second) i stedet for å bruke $first"
rm -rf "$first"
ln -s "$target" "$first"
expect_refused "fresh med lenke i stedet for mappa" "symbolsk lenke" \
  bash "$pgcluster" fresh "$record" oxa-script-test-cluster
rm -f "$first"
third=$(bash "$pgcluster" fresh "$record" oxa-script-test-cluster) || fail "fresh laget ingen ny mappe"
[ "$third" != "$first" ] || fail "fresh laget mappa på nytt med samme navn"
rm -rf "$third"
expect_same "lenkens mappe" "$target" "$(stat -c '%U:%G' -- "$target") 755"

if [ "$failures" -ne 0 ]; then
  echo "$failures feil" >&2
  exit 1
fi
echo "alle tilfeller ok"
