#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder of its own, listening on a socket in that folder and on
# one loopback port. PostgreSQL refuses to run as root, so as root the server runs as `postgres`.
#
#   pgcluster.sh start DIR PORT   create the cluster when missing, then start it
#   pgcluster.sh stop DIR         stop it (quietly nothing when it is not running)
#   pgcluster.sh status DIR
set -euo pipefail

cmd=${1:?usage: pgcluster.sh start|stop|status DIR [PORT]}
dir=${2:?cluster folder missing}
port=${3:-}

# The server of the version the extensions are installed for (scripts/deps.sh), not whichever
# server is newest: the demo database needs the orafce stand-in, and that is built for 15.
pg_version=15
bindir=/usr/lib/postgresql/$pg_version/bin
[ -x "$bindir/pg_ctl" ] || {
  echo "Fant ikke PostgreSQL $pg_version ($bindir/pg_ctl mangler); scripts/deps.sh installerer" \
    "postgresql-$pg_version." >&2
  exit 1
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

data="$dir/data"
sock="$dir/socket"
log="$dir/server.log"

case "$cmd" in
  start)
    [ -n "$port" ] || { echo "port missing" >&2; exit 2; }
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 700 "$dir"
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
