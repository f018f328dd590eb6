#!/usr/bin/env bash
# The blocking watcher of one database: it raises the blocking alert for sessions that wait for a
# lock another session holds (oxa_session_info.watch_blocking). One runs per database, in a
# connection of its own, for as long as the cluster runs.
#
#   PGHOST=... PGPORT=... db/watcher.sh start DBNAME    start it in the background (nothing when it runs)
#   PGHOST=... PGPORT=... db/watcher.sh stop DBNAME     ask it to end; it does within a second
#   PGHOST=... PGPORT=... db/watcher.sh status DBNAME   its server process, or nothing
set -euo pipefail
cmd=${1:?usage: db/watcher.sh start|stop|status DBNAME}
db=${2:?database missing}
export PGUSER=${PGUSER:-postgres}

running() {
  psql -X -At -d "$db" -c "select v.pid from oxa_session_info.vakt v join pg_stat_activity a using (pid) where not v.stopp"
}

case "$cmd" in
  start)
    [ -z "$(running)" ] || exit 0
    # Detached from this shell: the watcher lives as long as its connection.
    setsid nohup psql -X -q -d "$db" -c "call oxa_session_info.watch_blocking()" >/dev/null 2>&1 </dev/null &
    for _ in $(seq 1 50); do
      [ -z "$(running)" ] || exit 0
      sleep 0.1
    done
    echo "Vakta for $db kom ikkje i gang" >&2
    exit 1
    ;;
  stop)
    psql -X -q -d "$db" -c "call oxa_session_info.stop_watch_blocking()"
    ;;
  status)
    running
    ;;
  *)
    echo "unknown command: $cmd" >&2; exit 2 ;;
esac
