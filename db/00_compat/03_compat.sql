-- The few Oracle built-ins the client uses as they are: dual, nvl2, sys_context('userenv', ...),
-- session_roles, several roles enabled at once, the current schema, and picture columns.
--
-- The schema belongs to the superuser: switching a session to a set of roles creates roles and
-- grants membership, which only a security-definer function of a superuser may do.

create schema compat;
grant usage on schema compat to public;

create view compat.dual as select 'X'::varchar(1) as dummy;
grant select on compat.dual to public;

-- nvl2(value, if not null, if null), for texts.
create function compat.nvl2(p_verdi anyelement, p_ikke_null text, p_null text) returns text
language sql immutable as $$ select case when p_verdi is not null then p_ikke_null else p_null end $$;
grant execute on function compat.nvl2(anyelement, text, text) to public;

-- The search path every session starts with (after "$user") and that set_current_schema puts
-- after the chosen schema. 99_settings/settings.sql writes it into the database and role settings.
create function compat.base_search_path() returns text
language sql immutable as $$ select 'compat, oxa_metadata, lister, public' $$;

-- The first entry of the search path, as Oracle reports a current schema: upper case, and the
-- logon user while the path starts with "$user" (the default, like Oracle's own default).
create function compat.current_schema_name() returns varchar
language plpgsql stable as $$
declare
  v_path  text := btrim(current_setting('search_path'));
  v_first text;
begin
  if v_path = '' then
    return null;
  end if;
  if left(v_path, 1) = '"' then
    -- A quoted name may hold commas and doubled quotes.
    v_first := substring(v_path from '^"((?:[^"]|"")*)"');
    v_first := replace(v_first, '""', '"');
  else
    v_first := btrim(split_part(v_path, ',', 1));
  end if;
  if v_first = '$user' then
    v_first := session_user;
  end if;
  return upper(v_first);
end $$;

create function compat.sys_context(p_namespace text, p_parameter text) returns varchar
language plpgsql stable as $$
begin
  if upper(p_namespace) is distinct from 'USERENV' then
    raise exception 'sys_context: ukjent namnerom %', coalesce(p_namespace, 'NULL')
      using errcode = '22023';
  end if;
  case upper(p_parameter)
    when 'CURRENT_SCHEMA' then
      return compat.current_schema_name();
    -- The id other sessions know this one by: the blocking alert lists these ids, and
    -- pg_blocking_pids speaks of the same numbers.
    when 'SESSIONID', 'SID' then
      return pg_backend_pid()::text;
    when 'SESSION_USER', 'CURRENT_USER' then
      return upper(session_user);
    when 'DB_NAME' then
      return current_database();
    when 'MODULE' then
      return current_setting('application_name');
    when 'IP_ADDRESS' then
      return host(inet_client_addr());
    else
      raise exception 'sys_context: ukjend parameter % i namnerommet USERENV', coalesce(p_parameter, 'NULL')
        using errcode = '22023';
  end case;
end $$;

-- Makes a chosen schema the first place unqualified names are looked up, like
-- "alter session set current_schema = X". The name is an identifier: folded to lower case unless
-- written in double quotes. Like any SET, the change is undone by a rollback of the transaction
-- it was made in.
create function compat.set_current_schema(p_schema text) returns varchar
language plpgsql as $$
declare
  v_name text := btrim(p_schema);
begin
  if v_name ~ '^".+"$' then
    v_name := replace(substr(v_name, 2, length(v_name) - 2), '""', '"');
  else
    v_name := lower(v_name);
  end if;
  if v_name = session_user then
    -- the logon user's own schema, as Oracle gives every user one: the default path
    perform set_config('search_path', '"$user", ' || compat.base_search_path(), false);
    return compat.current_schema_name();
  end if;
  if v_name is null or not exists (select 1 from pg_namespace where nspname = v_name) then
    raise exception 'Skjemaet % finst ikkje', coalesce(p_schema, 'NULL') using errcode = '3F000';
  end if;
  perform set_config('search_path', format('%I, %s', v_name, compat.base_search_path()), false);
  return compat.current_schema_name();
end $$;


-- Roles ---------------------------------------------------------------------------------------
--
-- Oracle lets a session enable several of its granted roles at once; PostgreSQL's SET ROLE takes
-- one. Users are NOINHERIT members of the application roles, so a fresh session has none of their
-- privileges. set_roles switches the session to one role that inherits exactly the requested set:
-- the role itself when one is asked for, otherwise the session's own role set
-- "oxa_rollesett_<pid>_<start>", made on demand, granted to the session's user and a member of
-- exactly the requested roles. Because each session has a role set of its own, enabling roles
-- never waits for another session's transaction; the sets of ended sessions are dropped as new
-- ones are made. See db/README.md.

-- The roles a user holds through grants, not counting role sets: a role set only ever repeats
-- roles that were granted on their own.
create function compat.granted_roles(p_user oid) returns setof oid
language sql stable as $$
  with recursive g(roleid) as (
    select m.roleid
      from pg_auth_members m join pg_roles r on r.oid = m.roleid
     where m.member = p_user and r.rolname !~ '^oxa_rollesett_'
    union
    select m.roleid
      from pg_auth_members m join g on m.member = g.roleid
  )
  select roleid from g
$$;

-- Splits an Oracle role list ("a, b", "ALL", "NONE", quoted names) into role names. NULL stands
-- for ALL; an empty array for NONE.
create function compat.parse_role_list(p_roles text) returns text[]
language plpgsql immutable as $$
declare
  v_text   text := btrim(coalesce(p_roles, ''));
  v_result text[] := '{}';
  v_token  text;
  v_pos    int := 1;
  v_len    int;
  v_ch     text;
  v_quoted boolean;
begin
  if v_text = '' or upper(v_text) = 'NONE' then
    return '{}';
  end if;
  if upper(v_text) = 'ALL' then
    return null;
  end if;
  v_len := length(v_text);
  while v_pos <= v_len loop
    -- one name: quoted, or a plain identifier up to the next comma
    while v_pos <= v_len and substr(v_text, v_pos, 1) ~ '\s' loop v_pos := v_pos + 1; end loop;
    v_token := '';
    v_quoted := substr(v_text, v_pos, 1) = '"';
    if v_quoted then
      v_pos := v_pos + 1;
      loop
        if v_pos > v_len then
          raise exception 'Uavslutta namn i rollelista: %', p_roles using errcode = '42601';
        end if;
        v_ch := substr(v_text, v_pos, 1);
        if v_ch = '"' then
          if substr(v_text, v_pos + 1, 1) = '"' then
            v_token := v_token || '"';
            v_pos := v_pos + 2;
          else
            v_pos := v_pos + 1;
            exit;
          end if;
        else
          v_token := v_token || v_ch;
          v_pos := v_pos + 1;
        end if;
      end loop;
    else
      while v_pos <= v_len and substr(v_text, v_pos, 1) <> ',' loop
        v_token := v_token || substr(v_text, v_pos, 1);
        v_pos := v_pos + 1;
      end loop;
      v_token := btrim(v_token);
      if v_token !~ '^[A-Za-z_][A-Za-z0-9_$#]*$' then
        raise exception 'Ugyldig rollenamn i rollelista: %', p_roles using errcode = '42601';
      end if;
      v_token := lower(v_token);
    end if;
    if v_token = '' then
      raise exception 'Tomt rollenamn i rollelista: %', p_roles using errcode = '42601';
    end if;
    v_result := v_result || v_token;
    while v_pos <= v_len and substr(v_text, v_pos, 1) ~ '\s' loop v_pos := v_pos + 1; end loop;
    if v_pos <= v_len then
      if substr(v_text, v_pos, 1) <> ',' then
        raise exception 'Ugyldig rolleliste: %', p_roles using errcode = '42601';
      end if;
      v_pos := v_pos + 1;
      if v_pos > v_len then
        raise exception 'Rollelista sluttar med komma: %', p_roles using errcode = '42601';
      end if;
    end if;
  end loop;
  return v_result;
end $$;

-- The name of a session's role set: its process id and start, which no other session, now or
-- later, shares.
create function compat.role_set_name(p_pid integer, p_start timestamptz) returns text
language sql immutable as $$
  select format('oxa_rollesett_%s_%s', p_pid, to_hex(floor(extract(epoch from p_start) * 1000)::bigint))
$$;

-- The roles of a list (NULL: all) checked against what the user p_user holds through grants,
-- sorted and without repeats. Refuses a role that does not exist or is not granted.
create function compat.checked_roles(p_user oid, p_roles text[]) returns text[]
language plpgsql stable set search_path = pg_catalog, pg_temp as $$
declare
  v_username text := (select rolname from pg_roles where oid = p_user);
  v_roles    text[];
  v_role     text;
begin
  if p_roles is null then
    -- ALL: every application role granted to the user
    select coalesce(array_agg(r.rolname::text order by r.rolname::text), '{}') into v_roles
      from pg_roles r
     where r.oid in (select compat.granted_roles(p_user))
       and not r.rolcanlogin and not r.rolsuper and r.rolname !~ '^pg_';
  else
    select coalesce(array_agg(distinct x order by x), '{}') into v_roles from unnest(p_roles) x;
  end if;

  foreach v_role in array v_roles loop
    if not exists (select 1 from pg_roles where rolname = v_role) then
      raise exception 'Rolla % finst ikkje', upper(v_role) using errcode = '42704';
    end if;
    if v_role ~ '^oxa_rollesett_'
       or (select rolcanlogin or rolsuper from pg_roles where rolname = v_role)
       or (select oid from pg_roles where rolname = v_role) not in (select compat.granted_roles(p_user)) then
      raise exception 'Rolla % er ikkje tildelt brukaren %', upper(v_role), upper(v_username)
        using errcode = '42501';
    end if;
  end loop;
  return v_roles;
end $$;

-- Whether the role set p_set exists, is granted to p_user and holds exactly the roles p_roles
-- (sorted): a switch to it then writes nothing.
create function compat.role_set_ready(p_set text, p_user oid, p_roles text[]) returns boolean
language sql stable set search_path = pg_catalog, pg_temp as $$
  select exists (
    select 1 from pg_roles s
     where s.rolname = p_set
       and exists (select 1 from pg_auth_members m where m.roleid = s.oid and m.member = p_user)
       and array(select r.rolname::text from pg_auth_members m join pg_roles r on r.oid = m.roleid
                  where m.member = s.oid order by 1) = p_roles)
$$;

-- Makes the role set of the session p_pid (of the user p_user) or brings it in line with the
-- roles p_roles (checked and sorted), and drops the sets of sessions that have ended. Answers the
-- set's name. This is the only place role sets are written; it is no one's to call directly.
create function compat.make_role_set(p_pid integer, p_user oid, p_roles text[]) returns text
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_username text := (select rolname from pg_roles where oid = p_user);
  v_start timestamptz;
  v_role  text;
  v_set   text;
  v_setid oid;
  v_stale record;
  v_lock_timeout text := current_setting('lock_timeout');
begin
  -- Role sets of sessions that have ended. Another session may be dropping the same one; the
  -- lock makes it skip rather than wait. A set that came to own something stays. A session of
  -- another database may hold the same set in a transaction it has not ended (its client keeps a
  -- transaction open), which no advisory lock of this database sees: a drop that would have to
  -- wait is given up at once, and the set goes another time.
  perform set_config('lock_timeout', '20ms', true);
  -- The server shows the sessions of pg_stat_activity as they were when this transaction first
  -- looked: without a fresh look, a session that has logged on since would count as ended and
  -- lose its set in mid-work.
  perform pg_stat_clear_snapshot();
  for v_stale in
    select r.rolname from pg_roles r
     where r.rolname ~ '^oxa_rollesett_'
       and r.rolname not in (select compat.role_set_name(a.pid, a.backend_start) from pg_stat_activity a
                              where a.backend_start is not null)
  loop
    if pg_try_advisory_xact_lock(hashtext(v_stale.rolname)) then
      begin
        execute format('drop role %I', v_stale.rolname);
      exception when others then
        null;
      end;
    end if;
  end loop;
  perform set_config('lock_timeout', v_lock_timeout, true);

  v_start := (select backend_start from pg_stat_activity where pid = p_pid and usesysid = p_user);
  if v_start is null then
    raise exception 'Økta % til brukaren % finst ikkje', p_pid, upper(v_username) using errcode = '42501';
  end if;
  v_set := compat.role_set_name(p_pid, v_start);
  v_setid := (select oid from pg_roles where rolname = v_set);
  if v_setid is null then
    execute format('create role %I nologin inherit', v_set);
    v_setid := (select oid from pg_roles where rolname = v_set);
  end if;
  execute format('comment on role %I is %L', v_set,
                 'Rollene ' || upper(array_to_string(p_roles, ', ')) || ', slått på saman');
  -- The set holds exactly its roles.
  for v_role in
    select r.rolname from pg_auth_members m join pg_roles r on r.oid = m.roleid
     where m.member = v_setid and r.rolname <> all (p_roles)
  loop
    execute format('revoke %I from %I', v_role, v_set);
  end loop;
  foreach v_role in array p_roles loop
    if not exists (select 1 from pg_auth_members
                    where roleid = (select oid from pg_roles where rolname = v_role) and member = v_setid) then
      execute format('grant %I to %I', v_role, v_set);
    end if;
  end loop;
  if not exists (select 1 from pg_auth_members where roleid = v_setid and member = p_user) then
    execute format('grant %I to %I', v_set, v_username);
  end if;
  return v_set;
end $$;
revoke execute on function compat.make_role_set(integer, oid, text[]) from public;

-- The role the session must switch to for a set of roles (NULL: no role at all). Checks that the
-- session's logon user holds every role of the set. For more than one role it answers the
-- session's own role set; only when that set is missing or holds other roles is it written
-- (make_role_set), so a switch to a set made before writes nothing and takes no lock but reads.
create function compat.role_for_session(p_roles text[]) returns text
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_user  oid := (select oid from pg_roles where rolname = session_user);
  v_roles text[] := compat.checked_roles(v_user, p_roles);
  v_set   text;
begin
  if cardinality(v_roles) = 0 then
    return null;
  end if;
  if cardinality(v_roles) = 1 then
    return v_roles[1];
  end if;
  v_set := compat.role_set_name(pg_backend_pid(),
                                (select backend_start from pg_stat_activity where pid = pg_backend_pid()));
  if compat.role_set_ready(v_set, v_user, v_roles) then
    return v_set;
  end if;
  return compat.make_role_set(pg_backend_pid(), v_user, v_roles);
end $$;

-- Makes the role set that another session of the same logon user (process id p_pid) needs for
-- the roles p_roles (set_roles' list), committed with the transaction this runs in, so that the
-- session's own switch to those roles then writes nothing. A client whose session has a change
-- pending calls it on a connection of its own: the set is a setting of the session, and must be
-- neither part of the user's change nor left uncommitted behind it. Answers the set's name, or
-- NULL when the roles need no set (none or one). Refuses as set_roles does.
create function compat.prepare_role_set(p_pid integer, p_roles text) returns text
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_user  oid := (select oid from pg_roles where rolname = session_user);
  v_roles text[] := compat.checked_roles(v_user, compat.parse_role_list(p_roles));
  v_set   text;
begin
  if cardinality(v_roles) < 2 then
    return null;
  end if;
  perform pg_stat_clear_snapshot();
  if not exists (select 1 from pg_stat_activity where pid = p_pid and usesysid = v_user) then
    raise exception 'Økta % til brukaren % finst ikkje', p_pid, upper(session_user) using errcode = '42501';
  end if;
  v_set := compat.role_set_name(p_pid, (select backend_start from pg_stat_activity where pid = p_pid));
  if compat.role_set_ready(v_set, v_user, v_roles) then
    return v_set;
  end if;
  return compat.make_role_set(p_pid, v_user, v_roles);
end $$;

-- The roles the session has enabled, as a list that set_roles takes back: the roles of the
-- current role set, or the one role the session switched to. Empty when none is enabled.
-- Asked at every window's opening: PL/pgSQL keeps the plan of its query for the session, where an
-- SQL function with a subquery would be planned anew at each call.
create function compat.enabled_roles() returns varchar
language plpgsql stable as $$
begin
  if current_user ~ '^oxa_rollesett_' then
    return (select coalesce(string_agg(upper(r.rolname), ', ' order by r.rolname), '')
              from pg_auth_members m join pg_roles r on r.oid = m.roleid
             where m.member = (select oid from pg_roles where rolname = current_user));
  elsif current_user <> session_user then
    return upper(current_user);
  end if;
  return '';
end $$;

-- "set role <list>": enables exactly the roles of the list (Oracle's syntax: names separated by
-- commas, "ALL", "NONE"). Answers the enabled roles as enabled_roles() gives them. Like any SET,
-- a rollback of the transaction it ran in undoes it.
create function compat.set_roles(p_roles text) returns varchar
language plpgsql as $$
declare
  v_wanted  text[] := compat.parse_role_list(p_roles);
  v_enabled text[];
  v_role    text;
begin
  -- Exactly the roles enabled now: nothing to switch. A client applies its roles again after
  -- every rollback and change of schema; the roles were checked when they were enabled.
  if v_wanted is not null then
    v_enabled := case
      when current_user ~ '^oxa_rollesett_' then
        array(select r.rolname::text from pg_auth_members m join pg_roles r on r.oid = m.roleid
               where m.member = (select oid from pg_roles where rolname = current_user) order by 1)
      when current_user <> session_user then array[current_user::text]
      else '{}'::text[]
    end;
    if array(select distinct x from unnest(v_wanted) x order by 1) = v_enabled then
      return compat.enabled_roles();
    end if;
  end if;
  v_role := compat.role_for_session(v_wanted);
  perform set_config('role', coalesce(v_role, 'none'), false);
  return compat.enabled_roles();
end $$;

-- Oracle's view of the enabled roles, nested roles included, in upper case.
create view compat.session_roles as
  select upper(r.rolname)::varchar(128) as role
    from pg_roles r
   where pg_has_role(current_user, r.oid, 'USAGE')
     and r.rolname <> session_user
     and r.rolname !~ '^oxa_rollesett_'
     and r.rolname !~ '^pg_'
     and not r.rolcanlogin
     and not r.rolsuper;
grant select on compat.session_roles to public;


-- Picture columns ------------------------------------------------------------------------------
--
-- Oracle's image object type: the picture's bytes and what setProperties finds in them, or, for a
-- picture kept in a file on the server, that file: its source location (the media format whose
-- folder holds it, as Oracle names a directory) and its source name (the file's path below that
-- folder). A picture kept in the database has an empty source, never a null one, so that a
-- picture is "not null" as a whole when its properties are there, as the columns' checks ask.
-- Its methods are functions taking the picture: getcontent(t.bilde) or (t.bilde).getcontent; the
-- source and getbfile, which reads the file, come with the media folders (50_oxa_felles).

create type compat.ordimage as (
  content       bytea,
  mimetype      varchar(80),
  width         integer,
  height        integer,
  contentlength integer,
  fileformat    varchar(20),
  srclocation   varchar(100),
  srcname       varchar(4000)
);

create function compat.getcontent(p_image compat.ordimage) returns bytea
language sql immutable as $$ select p_image.content $$;
create function compat.getwidth(p_image compat.ordimage) returns integer
language sql immutable as $$ select p_image.width $$;
create function compat.getheight(p_image compat.ordimage) returns integer
language sql immutable as $$ select p_image.height $$;
create function compat.getmimetype(p_image compat.ordimage) returns varchar
language sql immutable as $$ select p_image.mimetype $$;
create function compat.getcontentlength(p_image compat.ordimage) returns integer
language sql immutable as $$ select p_image.contentlength $$;
create function compat.getfileformat(p_image compat.ordimage) returns varchar
language sql immutable as $$ select p_image.fileformat $$;

-- A picture from its bytes, with the properties read from the PNG, GIF, BMP or JPEG header.
create function compat.ordimage_from(p_content bytea) returns compat.ordimage
language plpgsql immutable as $$
declare
  v_format text;
  v_mime   text;
  v_width  int;
  v_height int;
  v_pos    int;
  v_marker int;
  v_len    int := length(p_content);
begin
  if p_content is null then
    return null;
  end if;
  if v_len >= 24 and substr(p_content, 1, 8) = '\x89504e470d0a1a0a'::bytea then
    v_format := 'PNGF'; v_mime := 'image/png';
    v_width  := (get_byte(p_content, 16) << 24) | (get_byte(p_content, 17) << 16)
              | (get_byte(p_content, 18) << 8) | get_byte(p_content, 19);
    v_height := (get_byte(p_content, 20) << 24) | (get_byte(p_content, 21) << 16)
              | (get_byte(p_content, 22) << 8) | get_byte(p_content, 23);
  elsif v_len >= 10 and substr(p_content, 1, 3) = '\x474946'::bytea then
    v_format := 'GIFF'; v_mime := 'image/gif';
    v_width  := get_byte(p_content, 6) | (get_byte(p_content, 7) << 8);
    v_height := get_byte(p_content, 8) | (get_byte(p_content, 9) << 8);
  elsif v_len >= 26 and substr(p_content, 1, 2) = '\x424d'::bytea then
    v_format := 'BMPF'; v_mime := 'image/bmp';
    v_width  := get_byte(p_content, 18) | (get_byte(p_content, 19) << 8);
    v_height := abs((get_byte(p_content, 22) | (get_byte(p_content, 23) << 8)
              | (get_byte(p_content, 24) << 16) | (get_byte(p_content, 25) << 24)));
  elsif v_len >= 4 and substr(p_content, 1, 2) = '\xffd8'::bytea then
    v_format := 'JFIF'; v_mime := 'image/jpeg';
    -- walk the segments to the first start-of-frame marker
    v_pos := 2;
    while v_pos + 9 < v_len loop
      exit when get_byte(p_content, v_pos) <> 255;
      v_marker := get_byte(p_content, v_pos + 1);
      if v_marker between 192 and 207 and v_marker not in (196, 200, 204) then
        v_height := (get_byte(p_content, v_pos + 5) << 8) | get_byte(p_content, v_pos + 6);
        v_width  := (get_byte(p_content, v_pos + 7) << 8) | get_byte(p_content, v_pos + 8);
        exit;
      end if;
      v_pos := v_pos + 2 + ((get_byte(p_content, v_pos + 2) << 8) | get_byte(p_content, v_pos + 3));
    end loop;
  end if;
  return row(p_content, v_mime, v_width, v_height, v_len, v_format, '', '')::compat.ordimage;
end $$;


-- Full text --------------------------------------------------------------------------------------
--
-- Oracle Text's Contains(column, 'words') > 0 for fields marked as full-text fields: the words as
-- a web-style search (words all present, "a phrase", a OR b, -word), Oracle's AND/&, OR/| and
-- NOT/~ taken as those, in Norwegian word forms. 100 for a hit, else 0.
create function compat.contains(p_tekst text, p_sok text) returns integer
language sql stable as $$
  select case
           when p_tekst is not null
            and to_tsvector('norwegian', p_tekst)
                @@ websearch_to_tsquery('norwegian',
                     regexp_replace(regexp_replace(regexp_replace(regexp_replace(p_sok,
                       '\s+AND\s+|&', ' ', 'gi'),
                       '\s+OR\s+|\|', ' or ', 'gi'),
                       '\s*(\mNOT\M|~)\s*', ' -', 'gi'),
                       '%', '', 'g'))
           then 100 else 0
         end
$$;
