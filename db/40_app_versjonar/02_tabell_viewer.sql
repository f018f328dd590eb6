-- The viewers that may show each table's objects, as the administrator's window keeps them: a
-- viewer (a frame class of a viewer package, app__viewer, with its priority), the package that
-- provides it (app__viewer_pakke, the file name in upper case) and the tables it may show
-- (app__viewer_tabell). Every client reads this view at start-up, so what the administrator
-- changed there decides the viewer of a table at the next start. Of several viewers for one table
-- the one with the smallest priority that the program has wins; a connection with an access role
-- is offered to the holders of that role only.
set role oxa_eigar;

create view oxa_metadata.app__tabell_viewer as
  select t.tabell_id, v.viewer_id, coalesce(t.pakke_id, p.pakke_id)::varchar(100) as pakke_id,
         coalesce(t.prioritet, v.prioritet) as prioritet
    from oxa_metadata.app__viewer_tabell t
    join oxa_metadata.app__viewer v on v.viewer_id = t.viewer_id
    left join oxa_metadata.app__viewer_pakke p on p.viewer_id = v.viewer_id and t.pakke_id is null
   where oxa_metadata.app__har_tilgang(t."ktrl#les_rolle")
     and coalesce(t.pakke_id, p.pakke_id) is not null;

-- Connections written as rows of the view (set-up scripts) land in the tables the window edits:
-- the package and the viewer are made when missing, the connection keeps its package, and a
-- priority other than the viewer's is kept on the connection. Deleting a row removes the
-- connection, not the viewer.
create function oxa_metadata.app__tabell_viewer_skriv() returns trigger
language plpgsql as $$
declare
  v_prioritet integer;
begin
  if tg_op <> 'INSERT' then
    delete from oxa_metadata.app__viewer_tabell
     where tabell_id = old.tabell_id and viewer_id = old.viewer_id
       and coalesce(pakke_id, old.pakke_id) = old.pakke_id;
    if tg_op = 'DELETE' then
      return old;
    end if;
  end if;
  insert into oxa_metadata.app__pakke (pakke_namn)
  select new.pakke_id
   where not exists (select 1 from oxa_metadata.app__pakke where pakke_id = upper(new.pakke_id));
  insert into oxa_metadata.app__viewer (viewer_id, viewer_namn, prioritet)
  values (new.viewer_id, new.viewer_id, coalesce(new.prioritet, 1))
  on conflict do nothing;
  select prioritet into v_prioritet from oxa_metadata.app__viewer where viewer_id = new.viewer_id;
  insert into oxa_metadata.app__viewer_pakke (viewer_id, pakke_id)
  values (new.viewer_id, upper(new.pakke_id))
  on conflict do nothing;
  insert into oxa_metadata.app__viewer_tabell (viewer_id, tabell_id, pakke_id, prioritet)
  values (new.viewer_id, new.tabell_id, new.pakke_id, nullif(new.prioritet, v_prioritet))
  on conflict (viewer_id, tabell_id, (coalesce(pakke_id, ''))) do update set prioritet = excluded.prioritet;
  return new;
end $$;

create trigger app__tabell_viewer_skriv instead of insert or update or delete on oxa_metadata.app__tabell_viewer
  for each row execute function oxa_metadata.app__tabell_viewer_skriv();

-- Every client reads the connections at start-up; only administrators change them.
grant select on oxa_metadata.app__tabell_viewer to public;
grant select, insert, update, delete on oxa_metadata.app__tabell_viewer to oxa_admin;

reset role;
