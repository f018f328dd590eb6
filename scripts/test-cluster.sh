#!/usr/bin/env bash
# The private cluster of a test run, with the demo database built once as the template that every
# test binary copies.
#   test-cluster.sh start DIR PORT
#   test-cluster.sh stop DIR                   also removes its files unless OXA_KEEP_TEST_CLUSTER=1
#   test-cluster.sh createdb DIR PORT NAME [TEMPLATE]
#                                              a fresh copy of the tests' template (oxa_test), or
#                                              of the whole demo (oxa_demo)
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
    # The test binaries copy a smaller template, oxa_test: the demo without the photo cards past
    # the first hundred thousand (those with subject words). The million cards are there for
    # bench/ and the few tests that ask for them (createdb ... oxa_demo); ctest makes every binary's
    # copy near the start of a run, and a copy of the million each would fill a CI machine's disk.
    stamp=$(psql_admin -d postgres -At <<<"select shobj_description(oid, 'pg_database') from pg_database where datname = 'oxa_demo'")
    have=$(psql_admin -d postgres -At <<<"select shobj_description(oid, 'pg_database') from pg_database where datname = 'oxa_test'")
    if [ -z "$stamp" ] || [ "$have" != "$stamp" ]; then
      psql_admin -d postgres <<'SQL'
DROP DATABASE IF EXISTS oxa_test WITH (FORCE);
CREATE DATABASE oxa_test TEMPLATE oxa_demo STRATEGY FILE_COPY;
SQL
      psql_admin -d oxa_test <<'SQL'
delete from foto.fotokort_emneord where fotokort_id > 100000;
delete from foto.fotokort where fotokort_id > 100000;
vacuum full analyze foto.fotokort;
SQL
      psql_admin -d postgres -v stamp="$stamp" <<<"COMMENT ON DATABASE oxa_test IS :'stamp'"
    fi
    ;;
  stop)
    # Refuses a folder that is not the cluster's own (a link, another user's), before removing it.
    "$here/pgcluster.sh" stop "$dir"
    # The demo template is large (a table of a million rows); a cluster left behind by every build
    # folder fills the disk. OXA_KEEP_TEST_CLUSTER=1 keeps it for the next run.
    [ "${OXA_KEEP_TEST_CLUSTER:-}" = 1 ] || rm -rf "$dir"
    ;;
  createdb)
    name=$4
    template=${5:-oxa_test}
    case "$template" in oxa_test|oxa_demo) ;; *) echo "unknown template: $template" >&2; exit 2 ;; esac
    # Copies made side by side through the buffer cache (the server's default strategy) have failed
    # now and then with "buffer is pinned in InvalidateBuffer"; the binaries' copies are therefore
    # made one at a time, as file copies. A copy that fails is tried again after a growing pause;
    # a session left on the template (which nothing of the tests should hold) is ended first, as
    # it would refuse every copy after it.
    tries=0
    until (
      flock 9
      psql_admin -d postgres -v name="$name" -v template="$template" <<'SQL'
DROP DATABASE IF EXISTS :"name" WITH (FORCE);
CREATE DATABASE :"name" TEMPLATE :"template" STRATEGY FILE_COPY;
SQL
    ) 9>"$dir/createdb.lock"; do
      tries=$((tries + 1))
      if [ "$tries" -ge 6 ]; then
        # What the server and the disk say goes into the test's output, where CI shows it.
        {
          echo "could not copy the template to $name"
          df -h "$dir" || true
          psql_admin -d postgres -c "select pid, usename, datname, application_name, state, query_start, left(query, 80) as query
                                       from pg_stat_activity where datname = '$template'" || true
          tail -n 40 "$dir/server.log" 2>/dev/null || true
        } >&2
        exit 1
      fi
      psql_admin -d postgres -c "select pg_terminate_backend(pid) from pg_stat_activity
                                  where datname = '$template' and pid <> pg_backend_pid()" >/dev/null || true
      sleep "$tries"
    done
    # A copy does not take the database's own settings (search path, date style) along.
    PGHOST="$dir/socket" PGPORT="$port" PGUSER=postgres bash "$root/db/build.sh" --settings "$name" >/dev/null
    ;;
  dropdb)
    name=$4
    psql_admin -d postgres -v name="$name" <<<'DROP DATABASE IF EXISTS :"name" WITH (FORCE);'
    # The media server keeps each database's files in a folder of its own below each format's
    # folder; they go with the database, or a whole run's uploads stay on the disk to its end.
    # Named one by one, not searched for: other binaries' clean-ups remove their folders at the
    # same time, and a search that meets a folder vanishing under it fails.
    for folder in "$dir/data/oxa_media"/*/; do
      rm -rf -- "$folder$name"
    done
    ;;
  *) echo "unknown command: $cmd" >&2; exit 2 ;;
esac
