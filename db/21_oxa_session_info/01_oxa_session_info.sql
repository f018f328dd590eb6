-- Alerts to the running clients. An alert is a notification (NOTIFY) on the channel that carries
-- the alert's name, with the message as payload; like Oracle's alerts it is delivered when the
-- sending transaction commits, and only to sessions of the same database.
--
-- The blocking alert comes from a watcher that runs with the server, one per database: the
-- launcher starts it in a connection of its own with
--     CALL oxa_session_info.watch_blocking();
-- It looks for sessions that wait for a lock another session holds and names them in the alert,
-- each id between "#" (#123#456#); the ids are the sessions' pg_backend_pid, the value
-- sys_context('userenv', 'sessionid') gives.
set role oxa_eigar;

create schema oxa_session_info;
grant usage on schema oxa_session_info to public;

create function oxa_session_info.get_blocking_signal_name() returns varchar
language sql immutable as $$ select 'oxa_blokkering'::varchar $$;

create function oxa_session_info.get_broadcast_msg_signal_name() returns varchar
language sql immutable as $$ select 'oxa_driftsmelding'::varchar $$;

-- The logon user (upper case) of the session that keeps the given session waiting; NULL when it
-- waits for nobody. With several blockers, the first PostgreSQL names.
create function oxa_session_info.username_of_blocking_session(p_sessionid integer) returns varchar
language sql stable as $$
  select upper(a.usename)::varchar
    from pg_stat_activity a
   where a.pid = (pg_blocking_pids(p_sessionid))[1]
$$;

-- The operations message every running client shows. Reaches them when the caller commits.
create procedure oxa_session_info.send_broadcast_message(p_melding text)
language plpgsql as $$
begin
  if p_melding is null or btrim(p_melding) = '' then
    raise exception 'Driftsmeldinga er tom' using errcode = '22023';
  end if;
  perform pg_notify(oxa_session_info.get_broadcast_msg_signal_name(), p_melding);
end $$;
-- Notifications carry no privileges of their own; sending through the package is kept for the
-- administrators, as the client offers it.
revoke execute on procedure oxa_session_info.send_broadcast_message(text) from public;
grant execute on procedure oxa_session_info.send_broadcast_message(text) to oxa_admin;


-- The blocking watcher ------------------------------------------------------------------------

-- The running watcher of this database, and the request to stop it.
create table oxa_session_info.vakt (
  pid     integer primary key,
  startet timestamptz not null default clock_timestamp(),
  stopp   boolean not null default false
);

-- Watches this database for sessions that wait for a lock held by another session and raises
-- the blocking alert for them.
--   p_intervall  time between two looks
--   p_varighet   how long to watch; NULL: until stop_watch_blocking or the connection ends
--   p_min_vent   a wait is announced once it has lasted this long, so that short waits pass
--                unnoticed
--   p_gjenta     a session still waiting after this long is announced again (the user may have
--                chosen to go on waiting)
-- Commits after each look, which delivers the alert. Must be called on its own (CALL outside a
-- transaction block). Only one watcher runs per database: a second call returns at once.
create procedure oxa_session_info.watch_blocking(
  p_intervall interval default '1 second',
  p_varighet  interval default null,
  p_min_vent  interval default '1 second',
  p_gjenta    interval default '30 seconds')
language plpgsql as $$
declare
  v_lock     bigint := hashtext('oxa_session_info.watch_blocking');
  v_slutt    timestamptz := clock_timestamp() + p_varighet;
  v_kjende   jsonb := '{}';   -- pid -> [wait start, last announced]
  v_nye      jsonb;
  v_melding  text;
  v_rad      record;
begin
  if not pg_try_advisory_lock(v_lock) then
    raise notice 'Ein annan vakt passar alt på blokkeringar i databasen %', current_database();
    return;
  end if;
  delete from oxa_session_info.vakt where pid = pg_backend_pid()
     or pid not in (select pid from pg_stat_activity);
  insert into oxa_session_info.vakt (pid) values (pg_backend_pid());
  commit;

  loop
    exit when v_slutt is not null and clock_timestamp() >= v_slutt;
    exit when exists (select 1 from oxa_session_info.vakt where pid = pg_backend_pid() and stopp);

    v_nye := '{}';
    v_melding := '';
    for v_rad in
      select l.pid, min(l.waitstart) as waitstart
        from pg_locks l
        join pg_stat_activity a on a.pid = l.pid
       where not l.granted
         and a.datname = current_database()
         and l.waitstart is not null
         and l.waitstart <= clock_timestamp() - p_min_vent
         and cardinality(pg_blocking_pids(l.pid)) > 0
       group by l.pid
       order by l.pid
    loop
      if v_kjende ? v_rad.pid::text
         and (v_kjende -> v_rad.pid::text ->> 0)::timestamptz = v_rad.waitstart then
        -- the same wait as before: announce again only after p_gjenta
        v_nye := v_nye || jsonb_build_object(v_rad.pid::text, v_kjende -> v_rad.pid::text);
        if (v_kjende -> v_rad.pid::text ->> 1)::timestamptz <= clock_timestamp() - p_gjenta then
          v_melding := v_melding || v_rad.pid || '#';
          v_nye := v_nye || jsonb_build_object(v_rad.pid::text,
                                               jsonb_build_array(v_rad.waitstart, clock_timestamp()));
        end if;
      else
        v_melding := v_melding || v_rad.pid || '#';
        v_nye := v_nye || jsonb_build_object(v_rad.pid::text,
                                             jsonb_build_array(v_rad.waitstart, clock_timestamp()));
      end if;
    end loop;
    v_kjende := v_nye;
    if v_melding <> '' then
      perform pg_notify(oxa_session_info.get_blocking_signal_name(), '#' || v_melding);
    end if;
    commit;
    perform pg_sleep(extract(epoch from p_intervall));
  end loop;

  delete from oxa_session_info.vakt where pid = pg_backend_pid();
  commit;
  perform pg_advisory_unlock(v_lock);
end $$;

-- Asks the watcher of this database to end; it does so within one interval.
create procedure oxa_session_info.stop_watch_blocking()
language sql as $$
  update oxa_session_info.vakt set stopp = true
$$;

revoke execute on procedure oxa_session_info.watch_blocking(interval, interval, interval, interval) from public;
revoke execute on procedure oxa_session_info.stop_watch_blocking() from public;
grant execute on procedure oxa_session_info.watch_blocking(interval, interval, interval, interval) to oxa_admin;
grant execute on procedure oxa_session_info.stop_watch_blocking() to oxa_admin;
grant select, insert, update, delete on oxa_session_info.vakt to oxa_admin;
