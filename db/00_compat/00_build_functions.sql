-- Functions for the build itself. They live in pg_temp, so they vanish with the build's session and
-- never become part of the database.

-- Roles belong to the cluster, and several databases of one cluster are built from these scripts:
-- a role is created only when it is missing, and its attributes are brought in line either way.
create function pg_temp.ensure_role(p_role text, p_options text default 'nologin')
returns void language plpgsql as $$
begin
  if not exists (select 1 from pg_roles where rolname = p_role) then
    execute format('create role %I %s', p_role, p_options);
  else
    execute format('alter role %I %s', p_role, p_options);
  end if;
end $$;

-- Membership is cluster-wide too; granting twice only gives a notice, but the check keeps the
-- build log clean and makes the intent plain.
create function pg_temp.ensure_member(p_role text, p_member text)
returns void language plpgsql as $$
begin
  if not exists (select 1 from pg_auth_members m
                 where m.roleid = p_role::regrole and m.member = p_member::regrole) then
    execute format('grant %I to %I', p_role, p_member);
  end if;
end $$;
