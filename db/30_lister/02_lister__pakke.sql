-- lister__pakke: every change to catalogues, lists and their members. The routines run with the
-- rights of the schema's owner and decide themselves what the logon user may do:
--   read   the owner, everyone for modes 4 and 5, the group for modes 2 and 3, administrators
--   write  the owner, everyone for mode 5, the group for mode 3, administrators
--   owner, group, mode and type: the owner and administrators
-- The Oracle procedures are procedures here (CALL; OUT parameters come back as the result row),
-- the functions functions.
set role oxa_eigar;

insert into lister.lister__brukarar values ('OXA_EIGAR', 'Systemet');
insert into lister.lister__katalog (katalog_id, namn, forelder_id, usr, modus)
  values (0, 'Lister', 0, 'OXA_EIGAR', 4);

create schema lister__pakke;
grant usage on schema lister__pakke to public;

-- The logon user as owners are written.
create function lister__pakke.bruker() returns varchar
language sql stable as $$ select upper(session_user)::varchar $$;

create function lister__pakke.er_admin() returns boolean
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select exists (select 1 from pg_roles r
                  where r.rolname = 'oxa_admin'
                    and r.oid in (select compat.granted_roles((select oid from pg_roles where rolname = session_user))))
$$;

create function lister__pakke.i_gruppe(p_gruppe_id integer) returns boolean
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select exists (select 1 from lister.lister__brukar_gruppe
                  where usr = lister__pakke.bruker() and gruppe_id = p_gruppe_id)
$$;

-- The rules, on the owner, group and mode of a catalogue, list or report.
create function lister__pakke.kan_lese(p_usr text, p_gruppe_id integer, p_modus integer) returns boolean
language sql stable as $$
  select p_usr = lister__pakke.bruker()
      or p_modus in (4, 5)
      or (p_modus in (2, 3) and lister__pakke.i_gruppe(p_gruppe_id))
      or lister__pakke.er_admin()
$$;

create function lister__pakke.kan_skrive(p_usr text, p_gruppe_id integer, p_modus integer) returns boolean
language sql stable as $$
  select p_usr = lister__pakke.bruker()
      or p_modus = 5
      or (p_modus = 3 and lister__pakke.i_gruppe(p_gruppe_id))
      or lister__pakke.er_admin()
$$;

create function lister__pakke.er_eigar(p_usr text) returns boolean
language sql stable as $$
  select p_usr = lister__pakke.bruker() or lister__pakke.er_admin()
$$;


-- Catalogues ------------------------------------------------------------------------------------

create function lister__pakke.katalog_skrivbar(p_katalog_id integer) returns boolean
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select coalesce((select k.katalog_id <> 0 and lister__pakke.kan_skrive(k.usr, k.gruppe_id, k.modus)
                     from lister.lister__katalog k where k.katalog_id = p_katalog_id), false)
$$;

-- A catalogue the caller may change; otherwise an error.
create function lister__pakke.skrivbar_katalog(p_katalog_id integer) returns lister.lister__katalog
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_k lister.lister__katalog;
begin
  select * into v_k from lister.lister__katalog where katalog_id = p_katalog_id;
  if not found then
    raise exception 'Katalogen % finst ikkje', p_katalog_id using errcode = '02000';
  end if;
  if not lister__pakke.katalog_skrivbar(p_katalog_id) then
    raise exception 'Du kan ikkje endre katalogen «%»', v_k.namn using errcode = '42501';
  end if;
  return v_k;
end $$;

-- The ids of the catalogue and of its ancestors up to the top, joined with "#": 17#5#0.
create function lister__pakke.katalog_sti(p_katalog_id integer) returns varchar
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  with recursive sti(katalog_id, forelder_id, djupn) as (
    select katalog_id, forelder_id, 0 from lister.lister__katalog where katalog_id = p_katalog_id
    union all
    select k.katalog_id, k.forelder_id, s.djupn + 1
      from sti s join lister.lister__katalog k on k.katalog_id = s.forelder_id
     where s.katalog_id <> 0 and s.djupn < 1000
  )
  select string_agg(katalog_id::text, '#' order by djupn)::varchar from sti
$$;

create procedure lister__pakke.katalog_ny(out p_katalog_id integer, p_namn text, p_forelder_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_forelder lister.lister__katalog;
  v_gruppe   integer;
begin
  if nullif(btrim(p_namn), '') is null then
    raise exception 'Katalogen må ha eit namn' using errcode = '23502';
  end if;
  if coalesce(p_forelder_id, 0) = 0 then
    -- a new root catalogue: only administrators make them
    if not lister__pakke.er_admin() then
      raise exception 'Berre administratorar kan lage rotkatalogar' using errcode = '42501';
    end if;
    select min(gruppe_id) into v_gruppe from lister.lister__brukar_gruppe where usr = lister__pakke.bruker();
    insert into lister.lister__katalog (namn, forelder_id, usr, gruppe_id, modus)
      values (btrim(p_namn), 0, lister__pakke.bruker(), v_gruppe, 1)
      returning katalog_id into p_katalog_id;
  else
    v_forelder := lister__pakke.skrivbar_katalog(p_forelder_id);
    insert into lister.lister__katalog (namn, forelder_id, usr, gruppe_id, modus)
      values (btrim(p_namn), p_forelder_id, lister__pakke.bruker(), v_forelder.gruppe_id, v_forelder.modus)
      returning katalog_id into p_katalog_id;
  end if;
end $$;

-- Deletes the catalogue with everything in it. The top (0) is never deleted.
create procedure lister__pakke.katalog_slett(p_katalog_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if p_katalog_id = 0 then
    return;
  end if;
  perform lister__pakke.skrivbar_katalog(p_katalog_id);
  delete from lister.lister__katalog where katalog_id = p_katalog_id;
end $$;

create procedure lister__pakke.katalog_namn(p_katalog_id integer, p_namn text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_katalog(p_katalog_id);
  if nullif(btrim(p_namn), '') is null then
    raise exception 'Katalogen må ha eit namn' using errcode = '23502';
  end if;
  update lister.lister__katalog set namn = btrim(p_namn), endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;

-- Owner, group, mode and type belong to the owner of the catalogue.
create function lister__pakke.eigd_katalog(p_katalog_id integer) returns lister.lister__katalog
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_k lister.lister__katalog;
begin
  select * into v_k from lister.lister__katalog where katalog_id = p_katalog_id and katalog_id <> 0;
  if not found then
    raise exception 'Katalogen % finst ikkje', p_katalog_id using errcode = '02000';
  end if;
  if not lister__pakke.er_eigar(v_k.usr) then
    raise exception 'Berre eigaren kan endre dette for katalogen «%»', v_k.namn using errcode = '42501';
  end if;
  return v_k;
end $$;

create procedure lister__pakke.katalog_eigar(p_katalog_id integer, p_usr text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_katalog(p_katalog_id);
  update lister.lister__katalog set usr = upper(btrim(p_usr)), endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;

create procedure lister__pakke.katalog_gruppe(p_katalog_id integer, p_gruppe_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_katalog(p_katalog_id);
  update lister.lister__katalog set gruppe_id = p_gruppe_id, endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;

create procedure lister__pakke.katalog_modus(p_katalog_id integer, p_modus integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_katalog(p_katalog_id);
  update lister.lister__katalog set modus = p_modus, endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;

create procedure lister__pakke.katalog_type(p_katalog_id integer, p_type text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_katalog(p_katalog_id);
  update lister.lister__katalog set katalogtype = nullif(upper(btrim(p_type)), ''), endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;

-- Moves a catalogue under another; never under itself or one of its own sub-catalogues.
create procedure lister__pakke.katalog_forelder(p_katalog_id integer, p_forelder_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_katalog(p_katalog_id);
  perform lister__pakke.skrivbar_katalog(p_forelder_id);
  if p_katalog_id::text = any (string_to_array(lister__pakke.katalog_sti(p_forelder_id), '#')) then
    raise exception 'Ein katalog kan ikkje flyttast inn i seg sjølv' using errcode = '22023';
  end if;
  update lister.lister__katalog set forelder_id = p_forelder_id, endra = localtimestamp(0)
   where katalog_id = p_katalog_id;
end $$;


-- Lists -------------------------------------------------------------------------------------------

create function lister__pakke.liste_skrivbar(p_liste_id integer) returns boolean
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select coalesce((select lister__pakke.kan_skrive(l.usr, l.gruppe_id, l.modus)
                     from lister.lister__liste l where l.liste_id = p_liste_id), false)
$$;

create function lister__pakke.skrivbar_liste(p_liste_id integer) returns lister.lister__liste
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_l lister.lister__liste;
begin
  select * into v_l from lister.lister__liste where liste_id = p_liste_id;
  if not found then
    raise exception 'Lista % finst ikkje', p_liste_id using errcode = '02000';
  end if;
  if not lister__pakke.liste_skrivbar(p_liste_id) then
    raise exception 'Du kan ikkje endre lista «%»', v_l.namn using errcode = '42501';
  end if;
  return v_l;
end $$;

create function lister__pakke.eigd_liste(p_liste_id integer) returns lister.lister__liste
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_l lister.lister__liste;
begin
  select * into v_l from lister.lister__liste where liste_id = p_liste_id;
  if not found then
    raise exception 'Lista % finst ikkje', p_liste_id using errcode = '02000';
  end if;
  if not lister__pakke.er_eigar(v_l.usr) then
    raise exception 'Berre eigaren kan endre dette for lista «%»', v_l.namn using errcode = '42501';
  end if;
  return v_l;
end $$;

-- A new list or shortcut in a catalogue the caller may change. Without a name a list is called
-- "Ny liste" and a shortcut after what it leads to. Group and mode follow the catalogue unless
-- given.
create procedure lister__pakke.liste_ny(
  out p_liste_id integer, p_katalog_id integer, p_tabell_id integer, p_namn text, p_usr text,
  p_gruppe_id integer, p_modus integer, p_sporring text, p_kommentar text,
  p_snarvegtype text, p_snarveg_til_liste_id integer, p_snarveg_til_katalog_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_katalog lister.lister__katalog := lister__pakke.skrivbar_katalog(p_katalog_id);
  v_usr     text := coalesce(nullif(upper(btrim(p_usr)), ''), lister__pakke.bruker());
  v_type    text := nullif(upper(btrim(p_snarvegtype)), '');
  v_namn    text := nullif(btrim(p_namn), '');
begin
  if v_usr <> lister__pakke.bruker() and not lister__pakke.er_admin() then
    raise exception 'Du kan ikkje lage lister for %', v_usr using errcode = '42501';
  end if;
  if v_namn is null then
    v_namn := case v_type
                when 'LISTE' then (select namn from lister.lister__liste where liste_id = p_snarveg_til_liste_id)
                when 'KATALOG' then (select namn from lister.lister__katalog where katalog_id = p_snarveg_til_katalog_id)
                when 'SOKJESKJEMA' then (select coalesce(display_navn, navn) from oxa_metadata.skjema__tabell
                                          where tabell_id = p_tabell_id)
              end;
    v_namn := coalesce(v_namn, 'Ny liste');
  end if;
  insert into lister.lister__liste (katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar,
                                    snarvegtype, snarveg_til_liste_id, snarveg_til_katalog_id)
    values (p_katalog_id, v_namn, v_usr,
            coalesce(p_gruppe_id, v_katalog.gruppe_id), coalesce(p_modus, v_katalog.modus),
            nullif(p_tabell_id, 0), nullif(p_sporring, ''), nullif(p_kommentar, ''),
            v_type,
            case when v_type = 'LISTE' then p_snarveg_til_liste_id end,
            case when v_type = 'KATALOG' then p_snarveg_til_katalog_id end)
    returning liste_id into p_liste_id;
end $$;

create procedure lister__pakke.liste_ny(out p_liste_id integer, p_katalog_id integer, p_tabell_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  call lister__pakke.liste_ny(p_liste_id, p_katalog_id, p_tabell_id, null, null, null, null, null, null,
                              null, null, null);
end $$;

create procedure lister__pakke.liste_ny(out p_liste_id integer, p_katalog_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  call lister__pakke.liste_ny(p_liste_id, p_katalog_id, null);
end $$;

create procedure lister__pakke.liste_slett(p_liste_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  delete from lister.lister__liste where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_namn(p_liste_id integer, p_namn text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  if nullif(btrim(p_namn), '') is null then
    raise exception 'Lista må ha eit namn' using errcode = '23502';
  end if;
  update lister.lister__liste set namn = btrim(p_namn), endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_kommentar(p_liste_id integer, p_kommentar text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  update lister.lister__liste set kommentar = nullif(p_kommentar, ''), endra = localtimestamp(0)
   where liste_id = p_liste_id;
end $$;

-- The query text decides the kind of list; it is kept as given, to be run as the reader's own SQL.
create procedure lister__pakke.liste_sporring(p_liste_id integer, p_sporring text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  update lister.lister__liste set sporring = nullif(p_sporring, ''), endra = localtimestamp(0)
   where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_tabell(p_liste_id integer, p_tabell_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  if exists (select 1 from lister.lister__listedata
              where liste_id = p_liste_id and tabell_id <> p_tabell_id) and coalesce(p_tabell_id, 0) <> 0 then
    raise exception 'Lista har objekt av andre typar' using errcode = '22023';
  end if;
  update lister.lister__liste set tabell_id = nullif(p_tabell_id, 0), endra = localtimestamp(0)
   where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_brukardata(p_liste_id integer, p_brukardata text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  update lister.lister__liste set brukardata = p_brukardata where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_eigar(p_liste_id integer, p_usr text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_liste(p_liste_id);
  update lister.lister__liste set usr = upper(btrim(p_usr)), endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_gruppe(p_liste_id integer, p_gruppe_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_liste(p_liste_id);
  update lister.lister__liste set gruppe_id = p_gruppe_id, endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

create procedure lister__pakke.liste_modus(p_liste_id integer, p_modus integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.eigd_liste(p_liste_id);
  update lister.lister__liste set modus = p_modus, endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

-- Moves a list to another catalogue; both must be the caller's to change.
create procedure lister__pakke.liste_katalog(p_liste_id integer, p_katalog_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  perform lister__pakke.skrivbar_katalog(p_katalog_id);
  update lister.lister__liste set katalog_id = p_katalog_id, endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

-- The catalogue of a list the caller may read; 0 when there is none.
create function lister__pakke.liste_katalog(p_liste_id integer) returns integer
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select coalesce((select l.katalog_id from lister.lister__liste l
                    where l.liste_id = p_liste_id and lister__pakke.kan_lese(l.usr, l.gruppe_id, l.modus)), 0)
$$;

create procedure lister__pakke.liste_modifisert(p_liste_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  update lister.lister__liste set endra = localtimestamp(0) where liste_id = p_liste_id;
end $$;

-- Adds objects of one table to a list of stored ids. Ids the list holds already, and repeated or
-- empty ids, are not added; p_addedids gives those that were, in the order given.
create procedure lister__pakke.liste_sett_inn(p_liste_id integer, p_tabell_id integer, p_addids integer[],
                                              out p_addedids integer[])
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_l lister.lister__liste := lister__pakke.skrivbar_liste(p_liste_id);
begin
  if v_l.sporring is not null then
    raise exception 'Lista «%» er ikkje ei plukkliste; objekt kan ikkje leggjast til', v_l.namn
      using errcode = '22023';
  end if;
  if v_l.snarvegtype is not null then
    raise exception '«%» er ein snarveg, inga liste', v_l.namn using errcode = '22023';
  end if;
  if not exists (select 1 from oxa_metadata.skjema__tabell where tabell_id = p_tabell_id) then
    raise exception 'Fann ingen tabell med id %', p_tabell_id using errcode = '22023';
  end if;
  if v_l.tabell_id is not null and v_l.tabell_id <> p_tabell_id then
    raise exception 'Lista «%» held berre objekt av ein annan type', v_l.namn using errcode = '22023';
  end if;
  with nye as (
    select id, min(nr) as nr
      from unnest(p_addids) with ordinality as u(id, nr)
     where id is not null
     group by id
  ), lagt_til as (
    insert into lister.lister__listedata (liste_id, tabell_id, objekt_id)
    select p_liste_id, p_tabell_id, id from nye
    on conflict do nothing
    returning objekt_id
  )
  select coalesce(array_agg(n.id order by n.nr), '{}') into p_addedids
    from nye n join lagt_til l on l.objekt_id = n.id;
  if cardinality(p_addedids) > 0 then
    update lister.lister__liste set endra = localtimestamp(0) where liste_id = p_liste_id;
  end if;
end $$;

create procedure lister__pakke.liste_ta_ut(p_liste_id integer, p_tabell_id integer, p_objekt_id integer)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  perform lister__pakke.skrivbar_liste(p_liste_id);
  delete from lister.lister__listedata
   where liste_id = p_liste_id and tabell_id = p_tabell_id and objekt_id = p_objekt_id;
  if found then
    update lister.lister__liste set endra = localtimestamp(0) where liste_id = p_liste_id;
  end if;
end $$;

-- The object id as the client passes it, as text.
create procedure lister__pakke.liste_ta_ut(p_liste_id integer, p_tabell_id integer, p_objekt_id text)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_id integer;
begin
  begin
    v_id := btrim(p_objekt_id)::integer;
  exception when invalid_text_representation or numeric_value_out_of_range then
    raise exception 'Ugyldig objekt-id: %', p_objekt_id using errcode = '22P02';
  end;
  call lister__pakke.liste_ta_ut(p_liste_id, p_tabell_id, v_id);
end $$;

-- After rows of a table were merged into one (metoder.merge_entities), lists that held the
-- merged rows hold the destination instead. Only ids that no longer name a row of the table
-- are rewritten, and only to a row that exists, so this cannot be used to change lists at will.
create function lister__pakke.merge_objects(p_tabell_id integer, p_fra text[], p_til text)
returns void language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_tab   record;
  v_rel   regclass;
  v_kol   name;
  v_fra   integer[];
  v_til   integer;
  v_finst integer;
begin
  select t.navn, t.skjema, t.primaer_nokkel_felt into v_tab
    from oxa_metadata.skjema__tabell t where t.tabell_id = p_tabell_id;
  if not found then
    return;
  end if;
  begin
    v_fra := p_fra::integer[];
    v_til := p_til::integer;
  exception when invalid_text_representation or numeric_value_out_of_range then
    return;  -- lists hold whole numbers only; objects with other keys are in none
  end;
  v_rel := to_regclass(format('%I.%I',
             lower(coalesce(v_tab.skjema, split_part(v_tab.navn, '.', 1))),
             lower(case when strpos(v_tab.navn, '.') > 0
                        then substr(v_tab.navn, strpos(v_tab.navn, '.') + 1) else v_tab.navn end)));
  select a.attname into v_kol from pg_attribute a
   where a.attrelid = v_rel and a.attname = lower(v_tab.primaer_nokkel_felt) and not a.attisdropped;
  if v_rel is null or v_kol is null then
    raise exception 'Fann ikkje tabellen % i databasen', v_tab.navn using errcode = '42P01';
  end if;
  execute format('select count(*) from %s where %I = any ($1)', v_rel, v_kol) into v_finst using v_fra;
  if v_finst > 0 then
    raise exception 'Objekt som framleis finst kan ikkje slåast saman i listene' using errcode = '42501';
  end if;
  execute format('select count(*) from %s where %I = $1', v_rel, v_kol) into v_finst using v_til;
  if v_finst <> 1 then
    raise exception 'Objektet % finst ikkje', p_til using errcode = '02000';
  end if;

  -- a list that has both keeps one entry
  delete from lister.lister__listedata d
   where d.tabell_id = p_tabell_id and d.objekt_id = any (v_fra)
     and exists (select 1 from lister.lister__listedata e
                  where e.liste_id = d.liste_id and e.tabell_id = d.tabell_id
                    and (e.objekt_id = v_til or (e.objekt_id = any (v_fra) and e.objekt_id < d.objekt_id)));
  update lister.lister__listedata set objekt_id = v_til
   where tabell_id = p_tabell_id and objekt_id = any (v_fra);
end $$;
