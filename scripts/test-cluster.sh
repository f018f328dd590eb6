#!/usr/bin/env bash
# The private cluster of a test run, with the demo database built once as the template that every
# test binary copies.
#   test-cluster.sh start DIR PORT
#   test-cluster.sh stop DIR
#   test-cluster.sh createdb DIR PORT NAME     a fresh copy of the template
#   test-cluster.sh dropdb DIR PORT NAME
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cmd=$1; dir=$2; port=${3:-}

psql_admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U postgres "$@"; }

case "$cmd" in
  start)
    "$here/pgcluster.sh" start "$dir" "$port"
    "$here/demo-db.sh" "$dir" "$port" oxa_demo
    ;;
  stop)
    "$here/pgcluster.sh" stop "$dir"
    ;;
  createdb)
    name=$4
    psql_admin -d postgres -c "DROP DATABASE IF EXISTS \"$name\" WITH (FORCE)" \
      -c "CREATE DATABASE \"$name\" TEMPLATE oxa_demo"
    # A copy does not take the database's own settings (search path, date style) along.
    PGHOST="$dir/socket" PGPORT="$port" PGUSER=postgres bash "$root/db/build.sh" --settings "$name" >/dev/null
    ;;
  dropdb)
    name=$4
    psql_admin -d postgres -c "DROP DATABASE IF EXISTS \"$name\" WITH (FORCE)"
    ;;
  *) echo "unknown command: $cmd" >&2; exit 2 ;;
esac
