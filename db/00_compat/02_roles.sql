-- The roles every OXA database relies on. The application roles of the collections are made by
-- the demo (90_demo), since they belong to its application.
--
--   oxa_eigar  owns the schemas and their objects; nobody logs on as it
--   oxa_bruker everyday work: stored layouts, copy set-ups, reports in catalogues
--   oxa_admin  maintenance of the metadata, operations messages to every client
--   developer  the SQL window may run statements that change data
select pg_temp.ensure_role('oxa_eigar', 'nologin noinherit');
select pg_temp.ensure_role('oxa_bruker', 'nologin inherit');
select pg_temp.ensure_role('oxa_admin', 'nologin inherit');
select pg_temp.ensure_role('developer', 'nologin inherit');
-- An administrator does everything an ordinary user does.
select pg_temp.ensure_member('oxa_bruker', 'oxa_admin');

grant create, connect, temporary on database :"dbname" to oxa_eigar;
