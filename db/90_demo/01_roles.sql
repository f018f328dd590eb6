-- The demo application's roles and its two users. Roles belong to the cluster: they are made
-- when missing and brought in line otherwise, so every database of the cluster shares them.
--
--   oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks  read and register in one collection
--   registrator    a registrar: everyday work in every collection
--   administrator  an administrator: the same, plus the metadata, operations messages and the
--                  SQL window's statements
--
-- Users are NOINHERIT: a new session has none of its roles' rights until the client enables
-- them (compat.set_roles, oxa_role_admin). The passwords come from OXA_REGISTRATOR_PASSWORD and
-- OXA_ADMINISTRATOR_PASSWORD, which db/build.sh defaults to the user names.
reset role;

select pg_temp.ensure_role('oxa_foto', 'nologin inherit');
select pg_temp.ensure_role('oxa_kunst', 'nologin inherit');
select pg_temp.ensure_role('oxa_arkiv', 'nologin inherit');
select pg_temp.ensure_role('oxa_eks', 'nologin inherit');

select pg_temp.ensure_role('registrator', 'login noinherit');
select pg_temp.ensure_role('administrator', 'login noinherit');

select pg_temp.ensure_member(r, 'registrator')
  from unnest(array['oxa_bruker', 'oxa_foto', 'oxa_kunst', 'oxa_arkiv', 'oxa_eks']) r;
select pg_temp.ensure_member(r, 'administrator')
  from unnest(array['oxa_admin', 'developer', 'oxa_foto', 'oxa_kunst', 'oxa_arkiv', 'oxa_eks']) r;

\getenv registrator_pw OXA_REGISTRATOR_PASSWORD
\getenv administrator_pw OXA_ADMINISTRATOR_PASSWORD
alter role registrator password :'registrator_pw';
alter role administrator password :'administrator_pw';

-- The settings of 99_settings/settings.sql, on the users themselves: they hold in every database
-- of the cluster, copies made from a template included.
select format('alter role %I set search_path = %s', u, '"$user", ' || compat.base_search_path())
  from unnest(array['registrator', 'administrator']) u \gexec
select format('alter role %I set datestyle = %L', u, 'ISO, DMY')
  from unnest(array['registrator', 'administrator']) u \gexec

grant connect on database :"dbname" to registrator, administrator;
