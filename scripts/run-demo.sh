#!/usr/bin/env bash
# The run command: installs what is missing, builds, starts a private PostgreSQL cluster with the
# demo database and starts the program on it. The cluster keeps running afterwards, for the next
# start, in a private folder that mktemp made in /tmp and build-run/demo-cluster names (or in
# $OXA_DEMO_DIR); `scripts/pgcluster.sh stop "$(cat build-run/demo-cluster)"` stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Its own optimised build, apart from the test command's sanitized one in build/.
build=${OXA_RUN_BUILD_DIR:-$root/build-run}
OXA_BUILD_DIR="$build" "$root/scripts/build.sh" -DOXA_SANITIZE=OFF -DOXA_BUILD_TESTS=OFF

# The next start finds the cluster through the file in the build folder, which only we may write;
# pgcluster.sh refuses the folder it names unless that is still a private folder of ours.
if [ -z "${OXA_DEMO_DIR:-}" ]; then
  OXA_DEMO_DIR=$("$root/scripts/pgcluster.sh" fresh "$build/demo-cluster" oxa-demo-cluster)
fi
export OXA_DEMO_DIR
port=${OXA_DEMO_PORT:-54329}
"$root/scripts/pgcluster.sh" start "$OXA_DEMO_DIR" "$port"
"$root/scripts/demo-db.sh" "$OXA_DEMO_DIR" "$port" oxa_demo
# The server-side watcher that tells a waiting user who holds the row lock.
PGHOST="$OXA_DEMO_DIR/socket" PGPORT="$port" PGUSER=postgres bash "$root/db/watcher.sh" start oxa_demo

# The logon names the database by service, as users name theirs; this service file is private.
export PGSERVICEFILE="$OXA_DEMO_DIR/pg_service.conf"
cat >"$PGSERVICEFILE" <<SERVICE
[oxa_demo]
host=$OXA_DEMO_DIR/socket
port=$port
dbname=oxa_demo
SERVICE

# The demo user logs on with the password from a private libpq password file, never from the
# command line. OXA_DEMO_USER chooses the user (registrator or administrator).
user=${OXA_DEMO_USER:-registrator}
case "$user" in
  registrator) password=${OXA_REGISTRATOR_PASSWORD:-registrator} ;;
  administrator) password=${OXA_ADMINISTRATOR_PASSWORD:-administrator} ;;
  *) echo "Ukjent demobruker: $user" >&2; exit 1 ;;
esac
export PGPASSFILE="$OXA_DEMO_DIR/pgpass"
(umask 077 && printf '*:%s:oxa_demo:%s:%s\n' "$port" "$user" "$password" >"$PGPASSFILE")

# The screenshot script prepares everything first and starts the program itself afterwards.
if [ -n "${OXA_DEMO_PREPARE_ONLY:-}" ]; then exit 0; fi

app="$build/src/shell/oxa"
# Without arguments the program shows what it is for: the explorer at the registrar's saved
# lists, and the things in a search window with every thing found and the first one in the viewer.
if [ "$#" -eq 0 ]; then
  set -- --open "Utvalg/Registrator/Arbeidslister" --open "Datakilder/Eksempel/Ting" --show-object
fi
if [ ! -x "$app" ]; then
  echo "Programmet har ennå ikke noe hovedvindu å starte."
  echo "Demodatabasen kjører: PGSERVICEFILE=$PGSERVICEFILE psql \"service=oxa_demo user=postgres\""
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Ingen skjerm funnet: starter programmet under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" -u "$user/@oxa_demo" "$@"
fi
exec "$app" -u "$user/@oxa_demo" "$@"
