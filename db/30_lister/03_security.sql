-- Who sees what in the list schema. Changes go through lister__pakke, which runs as the owner;
-- the reports in catalogues are moved and deleted with plain statements, so those rows carry
-- their own rules.
set role oxa_eigar;

grant select on all tables in schema lister to public;

alter table lister.lister__katalog enable row level security;
create policy lesbar on lister.lister__katalog for select
  using (katalog_id = 0 or lister__pakke.kan_lese(usr, gruppe_id, modus));

alter table lister.lister__liste enable row level security;
create policy lesbar on lister.lister__liste for select
  using (lister__pakke.kan_lese(usr, gruppe_id, modus));

alter table lister.lister__listedata enable row level security;
create policy lesbar on lister.lister__listedata for select
  using (exists (select 1 from lister.lister__liste l where l.liste_id = lister__listedata.liste_id));

alter table lister.rapporter__rapport enable row level security;
create policy lesbar on lister.rapporter__rapport for select
  using (lister__pakke.kan_lese(usr, gruppe_id, modus));
create policy ny on lister.rapporter__rapport for insert
  with check (usr = lister__pakke.bruker() and lister__pakke.katalog_skrivbar(folder_id));
create policy endre on lister.rapporter__rapport for update
  using (lister__pakke.kan_skrive(usr, gruppe_id, modus))
  with check (lister__pakke.katalog_skrivbar(folder_id));
create policy slett on lister.rapporter__rapport for delete
  using (lister__pakke.kan_skrive(usr, gruppe_id, modus));
grant insert, update, delete on lister.rapporter__rapport to oxa_bruker;
grant usage on lister.rapporter__rapport_seq to oxa_bruker;

-- The root catalogues the logon user may see: the own one and those shared with the user.
create view lister.lister__rotkatalogar with (security_invoker = true) as
  select katalog_id, forelder_id, namn, usr, gruppe_id, modus, ekspandert, katalogtype
    from lister.lister__katalog
   where forelder_id = 0 and katalog_id <> 0;
grant select on lister.lister__rotkatalogar to public;
