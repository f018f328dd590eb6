-- Background jobs report their progress through a database pipe (orafce's dbms_pipe) while their
-- transaction runs; the client listens on the pipe from another connection. A message is a list
-- of (kind, value) pairs: kind 0 a status text, 1 the percent done (a number), 2 a log line.
set role oxa_eigar;

create schema oxa_background;
grant usage on schema oxa_background to public;

-- The pipe of this session. Pipes are shared by the whole cluster, so the name carries the
-- session's process id and its start, which no other session, now or later, shares.
create function oxa_background.get_pipename() returns varchar
language sql stable as $$
  select format('oxa_bakgrunn$%s$%s', pg_backend_pid(),
                to_hex((extract(epoch from a.backend_start) * 1000000)::bigint))::varchar
    from pg_stat_activity a
   where a.pid = pg_backend_pid()
$$;

-- Sends one message of (kind, value) pairs on this session's pipe. The pipe is written at once,
-- whatever becomes of the transaction. A message nobody reads is dropped once the pipe is full.
create procedure oxa_background.send(p_kinds integer[], p_values text[])
language plpgsql as $$
declare
  i integer;
begin
  if cardinality(p_kinds) is distinct from cardinality(p_values) then
    raise exception 'Kvar melding må ha like mange slag som verdiar' using errcode = '22023';
  end if;
  perform dbms_pipe.reset_buffer();
  for i in 1 .. coalesce(cardinality(p_kinds), 0) loop
    perform dbms_pipe.pack_message(p_kinds[i]);
    if p_kinds[i] = 1 then
      perform dbms_pipe.pack_message(p_values[i]::numeric);
    else
      perform dbms_pipe.pack_message(coalesce(p_values[i], ''));
    end if;
  end loop;
  perform dbms_pipe.send_message(oxa_background.get_pipename(), 0);
end $$;

create procedure oxa_background.report_status(p_tekst text)
language sql as $$ call oxa_background.send(array[0], array[p_tekst]) $$;

create procedure oxa_background.report_percent(p_prosent numeric)
language sql as $$ call oxa_background.send(array[1], array[p_prosent::text]) $$;

create procedure oxa_background.report_log(p_linje text)
language sql as $$ call oxa_background.send(array[2], array[p_linje]) $$;

-- A job to show and test the progress window: p_steg steps of p_pause_ms milliseconds, each
-- reporting status, percent and a log line in one message.
create procedure oxa_background.eksempeljobb(p_steg integer default 8, p_pause_ms integer default 250)
language plpgsql as $$
declare
  i integer;
begin
  if p_steg < 1 then
    raise exception 'Jobben må ha minst eitt steg' using errcode = '22023';
  end if;
  call oxa_background.send(array[0, 1, 2],
                           array['Startar', '0', format('Jobben startar med %s steg', p_steg)]);
  for i in 1 .. p_steg loop
    perform pg_sleep(p_pause_ms / 1000.0);
    call oxa_background.send(array[0, 1, 2],
                             array[format('Steg %s av %s', i, p_steg),
                                   round(i * 100.0 / p_steg, 1)::text,
                                   format('Steg %s er ferdig', i)]);
  end loop;
  call oxa_background.report_status('Ferdig');
end $$;
