-- Roles of the session: which are enabled, and enabling those of the application and of a table.
-- Enabling adds to what is enabled already, so that windows on other tables keep theirs; a role
-- the user does not hold is left out without complaint, as not every user works on every table.
set role oxa_eigar;

create schema oxa_role_admin;
grant usage on schema oxa_role_admin to public;

-- The enabled roles as one text that "set role" (compat.set_roles) takes back; empty when none.
create function oxa_role_admin.get_enabled_roles() returns varchar
language sql stable as $$ select compat.enabled_roles() $$;

-- The enabled roles with those of the list that the logon user holds added, as the text that
-- "set role" (compat.set_roles) takes; NULL when nothing would be enabled. A read: a client that
-- switches roles itself (as a setting of its session) asks this and enables the answer.
create function oxa_role_admin.roles_with(p_roles text[]) returns varchar
language plpgsql stable as $$
declare
  v_held  oid[] := array(select compat.granted_roles((select oid from pg_roles where rolname = session_user)));
  v_roles text[];
begin
  select array_agg(distinct x order by x) into v_roles
    from (select unnest(compat.parse_role_list(compat.enabled_roles())) as x
          union
          select r.rolname::text
            from pg_roles r
           where r.rolname = any (p_roles) and r.oid = any (v_held)) s;
  if v_roles is null then
    return null;
  end if;
  return (select string_agg('"' || replace(x, '"', '""') || '"', ', ') from unnest(v_roles) x);
end $$;

-- Adds the roles of the list that the logon user holds to the enabled ones.
create function oxa_role_admin.enable_roles(p_roles text[]) returns varchar
language plpgsql as $$
declare
  v_roles text := oxa_role_admin.roles_with(p_roles);
begin
  if v_roles is null then
    return compat.enabled_roles();
  end if;
  return compat.set_roles(v_roles);
end $$;

create procedure oxa_role_admin.enable_roles_for_meta_appl()
language plpgsql as $$
begin
  perform oxa_role_admin.enable_roles(array(select rolle::text from oxa_metadata.skjema__rolle_for_appl));
end $$;

create procedure oxa_role_admin.enable_roles_for_meta_table(p_tabell_id integer)
language plpgsql as $$
begin
  perform oxa_role_admin.enable_roles(
    array(select rolle::text from oxa_metadata.skjema__rolle_for_tabell where tabell_id = p_tabell_id));
end $$;
