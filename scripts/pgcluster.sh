#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder of its own, listening on a socket in that folder and on
# one loopback port. PostgreSQL refuses to run as root, so as root the server runs as `postgres`.
#
#   pgcluster.sh start DIR PORT   create the cluster when missing, then start it
#   pgcluster.sh stop DIR         stop it (quietly nothing when it is not running)
#   pgcluster.sh status DIR
#   pgcluster.sh folder DIR       only make the folder, or check that an existing one may be used
#   pgcluster.sh fresh RECORD PREFIX
#                                 prints the folder named in the file RECORD when it may be used
#                                 again, else makes a new one (mktemp -d /tmp/PREFIX.XXXXXXXXXX)
#                                 and names it in RECORD
#
# The folders usually lie in the shared /tmp, and as root the script hands the folder to
# `postgres`: a folder is therefore made fresh (mkdir without -p, or mktemp -d, both of which
# refuse a path that is already there), and one that is already there is used only when it is a
# real folder (no symbolic link), private (no access for group or others) and ours, or the
# server user's when we are root. Anything else is refused, so that a link planted by another user
# never has root change the owner of a folder of that user's choice.
set -euo pipefail

cmd=${1:?usage: pgcluster.sh start|stop|status|folder DIR [PORT] or fresh RECORD PREFIX}
dir=${2:?cluster folder missing}
port=${3:-}

# The server of the version the extensions are installed for (scripts/deps.sh), not whichever
# server is newest: the demo database needs the orafce stand-in, and that is built for 15.
pg_version=15
bindir=/usr/lib/postgresql/$pg_version/bin

need_server() {
  [ -x "$bindir/pg_ctl" ] || {
    echo "Fant ikke PostgreSQL $pg_version ($bindir/pg_ctl mangler); scripts/deps.sh installerer" \
      "postgresql-$pg_version." >&2
    exit 1
  }
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

refuse() {
  echo "Nekter å bruke klyngemappa $1: $2." >&2
  exit 1
}

# The folder DIR may be used: made here, or already there and safe to use again.
check_folder() {
  local d=$1 me owner server="" mode parent powner pmode
  me=$(id -u)
  if [ "$me" -eq 0 ]; then server=$(id -u postgres); fi
  if [ ! -e "$d" ] && [ ! -L "$d" ]; then
    parent=$(dirname -- "$d")
    [ -d "$parent" ] || refuse "$d" "mappa over den ($parent) finnes ikke"
    # A parent that others may change could swap the folder between the checks and its use.
    powner=$(stat -L -c %u -- "$parent")
    pmode=$(stat -L -c %a -- "$parent")
    if [ "$powner" != "$me" ] && [ "$powner" != 0 ]; then
      refuse "$d" "mappa over den ($parent) eies av en annen bruker"
    fi
    if (( (8#$pmode & 8#022) != 0 && (8#$pmode & 8#1000) == 0 )); then
      refuse "$d" "andre kan endre mappa over den ($parent)"
    fi
    # Fails when anything, a link too, appeared at the path in the meantime; checked below.
    if ! mkdir -m 700 -- "$d" 2>/dev/null && [ ! -e "$d" ] && [ ! -L "$d" ]; then
      refuse "$d" "den kunne ikke lages i $parent"
    fi
  fi
  [ ! -L "$d" ] || refuse "$d" "det er en symbolsk lenke"
  [ -d "$d" ] || refuse "$d" "det er ingen mappe"
  owner=$(stat -c %u -- "$d")
  mode=$(stat -c %a -- "$d")
  if [ "$owner" != "$me" ] && [ "$owner" != "$server" ]; then
    refuse "$d" "den eies av en annen bruker ($(stat -c %U -- "$d"))"
  fi
  (( (8#$mode & 8#077) == 0 )) || refuse "$d" "den er ikke privat (modus $mode, andre enn eieren har tilgang)"
  # -h: should the path have become a link after all, the link is changed, never its target.
  if [ "$me" -eq 0 ] && [ "$owner" != "$server" ]; then chown -h postgres: -- "$d"; fi
}

if [ "$cmd" = folder ]; then
  check_folder "$dir"
  exit 0
fi
if [ "$cmd" = fresh ]; then
  record=$dir
  prefix=${3:?folder name prefix missing}
  if [ -s "$record" ]; then
    old=$(cat -- "$record")
    if [ -e "$old" ] || [ -L "$old" ]; then
      check_folder "$old"
      echo "$old"
      exit 0
    fi
  fi
  new=$(mktemp -d "/tmp/$prefix.XXXXXXXXXX")
  check_folder "$new"
  mkdir -p -- "$(dirname -- "$record")"
  echo "$new" >"$record"
  echo "$new"
  exit 0
fi

need_server
data="$dir/data"
sock="$dir/socket"
log="$dir/server.log"

case "$cmd" in
  start)
    [ -n "$port" ] || { echo "port missing" >&2; exit 2; }
    check_folder "$dir"
    if [ ! -f "$data/PG_VERSION" ]; then
      as_owner mkdir -p "$sock"
      as_owner "$bindir/initdb" -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }
      # The superuser reaches the server through the private socket only; every other role,
      # the demo users among them, logs on with its password, as the program's users do.
      as_owner tee "$data/pg_hba.conf" >/dev/null <<HBA
local   all   postgres                  trust
local   all   all                       scram-sha-256
host    all   all        127.0.0.1/32   scram-sha-256
host    all   all        ::1/128        scram-sha-256
HBA
      as_owner tee -a "$data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$sock'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 256MB
log_min_messages = warning
CONF
    fi
    if as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      exit 0
    fi
    as_owner "$bindir/pg_ctl" -D "$data" -o "-p $port" -l "$log" -w -t 60 start >/dev/null \
      || { tail -n 30 "$log" >&2; exit 1; }
    ;;
  stop)
    if [ -e "$dir" ] || [ -L "$dir" ]; then check_folder "$dir"; fi
    if [ -f "$data/PG_VERSION" ] && as_owner "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
    fi
    ;;
  status)
    as_owner "$bindir/pg_ctl" -D "$data" status
    ;;
  *)
    echo "unknown command: $cmd" >&2; exit 2 ;;
esac
