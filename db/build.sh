#!/usr/bin/env bash
# Fills an existing, empty database with the server side of OXA: the compat schema, the metadata
# schema, the packages, the list schema and the demo application with its data.
#
#   PGHOST=... PGPORT=... db/build.sh DBNAME            build everything
#   PGHOST=... PGPORT=... db/build.sh --settings DBNAME  only the per-database settings (search path,
#                                                        date style); needed after CREATE DATABASE ...
#                                                        TEMPLATE, which does not copy them
#
# Runs as the superuser `postgres` over the socket PGHOST. Cluster-wide objects (roles) are created
# only when missing, so several databases of one cluster can be built. Stops at the first error and
# names the file and line.
set -euo pipefail

settings_only=0
if [ "${1:-}" = "--settings" ]; then settings_only=1; shift; fi
db=${1:?usage: db/build.sh [--settings] DBNAME}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export PGUSER=${PGUSER:-postgres}
# Passwords of the demo users, read by 90_demo/01_roles.sql. They stay out of every command line.
export OXA_REGISTRATOR_PASSWORD=${OXA_REGISTRATOR_PASSWORD:-registrator}
export OXA_ADMINISTRATOR_PASSWORD=${OXA_ADMINISTRATOR_PASSWORD:-administrator}

psql_run() {
  psql -X -q -o /dev/null -v ON_ERROR_STOP=1 -v dbname="$db" -d "$db" "$@"
}

if [ "$settings_only" = 1 ]; then
  psql_run -f "$here/99_settings/settings.sql"
  exit 0
fi

start=$(date +%s%N)
script=$(mktemp "${TMPDIR:-/tmp}/oxa-build.XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/oxa-build.XXXXXX")
trap 'rm -f "$script" "$log"' EXIT

# One session for the whole build: the functions of 00_compat/00_build_functions.sql live in pg_temp.
{
  echo '\set VERBOSITY default'
  echo 'set client_min_messages = warning;'
  for dir in "$here"/[0-9][0-9]_*/; do
    for f in "$dir"*.sql; do
      [ -e "$f" ] || continue
      printf '\\echo %s\n' "${f#$here/}"
      printf "\\\\ir '%s'\\n" "$f"
    done
  done
} > "$script"

if ! psql_run -f "$script" >"$log" 2>&1; then
  cat "$log" >&2
  echo "db/build.sh: bygging av $db stoppa" >&2
  exit 1
fi
grep -v -E '^[0-9][0-9]_' "$log" | grep -v '^$' || true
ms=$(( ($(date +%s%N) - start) / 1000000 ))
printf 'db/build.sh: %s bygd på %d.%03d s\n' "$db" $((ms / 1000)) $((ms % 1000))
