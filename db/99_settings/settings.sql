-- Per-database settings. CREATE DATABASE ... TEMPLATE does not copy them, so a database copied
-- from a built one gets them with `db/build.sh --settings DBNAME`. The demo users carry the same
-- settings themselves (90_demo), which every copy shares.
reset role;

-- Unqualified names of the client's SQL (dual, session_roles, SKJEMA__FELT, lister__liste, ...)
-- resolve through the path; "$user" first keeps Oracle's default current schema.
select format('alter database %I set search_path = %s', :'dbname',
              '"$user", ' || compat.base_search_path()) \gexec

-- Dates typed as the users write them (01.02.2001 is the first of February).
select format('alter database %I set datestyle = %L', :'dbname', 'ISO, DMY') \gexec
