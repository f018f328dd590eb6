-- The per-user settings register: named values that the client keeps for its logon user (window
-- layout, navigator groups, the state of the navigator synchronisation). The client passes only a
-- name and a value; the package keeps each value for the session's logon user, so no user reads
-- or changes another's values. Writes take part in the caller's transaction.
set role oxa_eigar;

create schema pk_register;
grant usage on schema pk_register to public;

create table pk_register.register (
  brukar  varchar(128) not null,
  navn    varchar(200) not null,
  verdi   text,
  endra   timestamptz not null default now(),
  primary key (brukar, navn)
);
-- Reached only through the routines below, which run as the owner and scope every row to the
-- logon user (session_user: enabled roles change current_user, never the logon user).
revoke all on pk_register.register from public;

create function pk_register.brukar() returns varchar
language sql stable as $$ select upper(session_user)::varchar $$;

create function pk_register.egenskapexist(p_navn varchar) returns boolean
language sql stable security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  select exists (select 1 from pk_register.register
                  where brukar = pk_register.brukar() and navn = p_navn)
$$;

-- A name that was never written reads as null; the client asks egenskapExist first.
create function pk_register.readasstring(p_navn varchar) returns varchar
language sql stable security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  select verdi::varchar from pk_register.register
   where brukar = pk_register.brukar() and navn = p_navn
$$;

-- A stored text that is no whole number raises 22P02, as Oracle's conversion would.
create function pk_register.readasinteger(p_navn varchar) returns integer
language sql stable security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  select trim(verdi)::integer from pk_register.register
   where brukar = pk_register.brukar() and navn = p_navn
$$;

-- Booleans are kept as 1 and 0; anything but 1 (and null) reads as false.
create function pk_register.readasboolean(p_navn varchar) returns boolean
language sql stable security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  select coalesce(trim(verdi) = '1', false) from pk_register.register
   where brukar = pk_register.brukar() and navn = p_navn
$$;

create procedure pk_register.writeasstring(p_navn varchar, p_verdi varchar)
language plpgsql security definer set search_path = pg_catalog, pk_register, pg_temp as $$
begin
  if p_navn is null or btrim(p_navn) = '' then
    raise exception 'Registernøkkelen er tom' using errcode = '22023';
  end if;
  insert into pk_register.register (brukar, navn, verdi)
  values (pk_register.brukar(), p_navn, p_verdi)
  on conflict (brukar, navn) do update set verdi = excluded.verdi, endra = now();
end $$;

create procedure pk_register.writeasinteger(p_navn varchar, p_verdi integer)
language sql security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  call pk_register.writeasstring(p_navn, p_verdi::varchar)
$$;

create procedure pk_register.writeasboolean(p_navn varchar, p_verdi boolean)
language sql security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  call pk_register.writeasstring(p_navn, case when p_verdi then '1' when not p_verdi then '0' end)
$$;

create procedure pk_register.deletefromregister(p_navn varchar)
language sql security definer set search_path = pg_catalog, pk_register, pg_temp as $$
  delete from pk_register.register where brukar = pk_register.brukar() and navn = p_navn
$$;

reset role;
