-- Whether the roles of a table that the logon user holds are all enabled already, so that
-- enabling them would change nothing: a window on a table asks this first, and only switches
-- roles when something is missing. A read: it enables nothing itself.
set role oxa_eigar;

create function oxa_role_admin.meta_table_roles_enabled(p_tabell_id integer) returns boolean
language sql stable as $$
  select not exists (
    select 1
      from oxa_metadata.skjema__rolle_for_tabell t
      join pg_roles r on r.rolname = t.rolle::text
     where t.tabell_id = p_tabell_id
       and r.oid in (select compat.granted_roles((select oid from pg_roles where rolname = session_user)))
       and not pg_has_role(current_user, r.oid, 'USAGE'))
$$;

-- The roles a window on the table enables (see roles_with), or NULL when they are all enabled
-- already: one read that tells a window both whether to switch and to what.
create function oxa_role_admin.meta_table_roles_to_enable(p_tabell_id integer) returns varchar
language sql stable as $$
  select case
           when oxa_role_admin.meta_table_roles_enabled(p_tabell_id) then null
           else oxa_role_admin.roles_with(
                  array(select rolle::text from oxa_metadata.skjema__rolle_for_tabell where tabell_id = p_tabell_id))
         end
$$;
