#!/usr/bin/env bash
# Builds the demo database NAME in the running cluster DIR/PORT from db/, unless it already holds
# the current state of db/ (a stamp of its files is kept as the database's comment).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
dir=$1; port=$2; name=$3
export PGHOST="$dir/socket" PGPORT="$port" PGUSER=postgres

stamp=$(cd "$root" && find db -type f -print0 | sort -z | xargs -0 sha1sum | sha1sum | cut -c1-16)
# The name reaches SQL as a psql variable (:'name' a literal, :"name" an identifier), never pasted
# into the text; psql fills variables in only in what it reads, not in -c.
have=$(psql -X -At -d postgres -v name="$name" \
  <<<"select shobj_description(oid, 'pg_database') from pg_database where datname = :'name'" || true)
if [ "$have" = "$stamp" ]; then
  exit 0
fi

echo "Bygger demodatabasen $name ..."
psql -X -q -v ON_ERROR_STOP=1 -d postgres -v name="$name" <<'SQL'
DROP DATABASE IF EXISTS :"name" WITH (FORCE);
CREATE DATABASE :"name";
SQL
if [ -x "$root/db/build.sh" ] || [ -f "$root/db/build.sh" ]; then
  bash "$root/db/build.sh" "$name"
else
  psql -X -q -v ON_ERROR_STOP=1 -d "$name" -c "CREATE EXTENSION IF NOT EXISTS orafce" \
    -c "CREATE EXTENSION IF NOT EXISTS fuzzystrmatch" -c "CREATE EXTENSION IF NOT EXISTS xml2"
fi
psql -X -q -v ON_ERROR_STOP=1 -d postgres -v name="$name" -v stamp="$stamp" \
  <<<"COMMENT ON DATABASE :\"name\" IS :'stamp'"
