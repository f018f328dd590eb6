-- The media server: where an uploaded file goes on the server, writing it there, and taking it
-- into a media card. A picture reaches the database in three steps:
--
--   select * from media_server.get_dest_path(format_id => 1, tabell_id => 105)   -- FUNCTION_RESULT
--   call media_server.write_to_file(:blob, :filename)
--   select * from media_server.load_image_til_mediakort(v_tmp_location => ..., ...)
--
-- Functions answer FUNCTION_RESULT and their OUT parameters as one row; procedures answer nothing.
-- Every routine takes part in the caller's transaction and commits nothing. A registration that
-- fails removes the uploaded file before it raises, and its rows go with the caller's rollback;
-- one that succeeds has moved the file's bytes into the database and removed the file, so no
-- file is left behind in either case. The written file waits in the writing session until then
-- (oxa_felles.skriv_mediefil): a session that ends before its registration leaves nothing.
set role oxa_eigar;
create schema media_server;
grant usage on schema media_server to public;

-- The table of the metadata model as a relation, with its key column and the key's type.
create function media_server.tabell(p_tabell_id integer,
                                    out relasjon regclass, out nokkel name, out nokkeltype text)
language plpgsql stable as $$
declare
  v_navn text;
begin
  select case when t.navn like '%.%' then t.navn else t.skjema || '.' || t.navn end
    into v_navn
    from oxa_metadata.skjema__tabell t where t.tabell_id = p_tabell_id;
  if v_navn is null then
    raise exception 'Tabellen % finst ikkje i metadata', p_tabell_id using errcode = 'P0002';
  end if;
  relasjon := to_regclass(lower(v_navn));
  if relasjon is null then
    raise exception 'Tabellen % finst ikkje', v_navn using errcode = '42P01';
  end if;
  select a.attname, format_type(a.atttypid, a.atttypmod) into nokkel, nokkeltype
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
   where i.indrelid = relasjon and i.indisprimary and i.indnkeyatts = 1;
  if nokkel is null then
    raise exception 'Tabellen % har ingen enkel primærnøkkel', v_navn using errcode = '42P10';
  end if;
end $$;

create function media_server.get_dest_path(format_id numeric, tabell_id numeric,
                                           out function_result varchar)
language plpgsql volatile as $$
declare
  v_mappe text;
begin
  select f.mappe into v_mappe from oxa_felles.media_format f where f.format_id = coalesce($1, 1);
  if v_mappe is null then
    raise exception 'Mediaformatet % finst ikkje', $1 using errcode = 'P0002';
  end if;
  if $2 is null or $2 <> trunc($2) or $2 < 0 then
    raise exception 'Ugyldig tabell: %', $2 using errcode = '22023';
  end if;
  function_result := v_mappe || '/' || current_database() || '/' || ($2::bigint)::text || '/'
                     || gen_random_uuid()::text || '.tmp';
end $$;

create procedure media_server.write_to_file(p_blob bytea, p_filename varchar)
language plpgsql as $$
begin
  perform oxa_felles.skriv_mediefil(p_filename, p_blob);
end $$;

-- A new row of a table from the initial values of a card: an XML text whose root holds one
-- element per column, named as the column, with the value as its text
-- (<KORT><TITTEL>Kyrkje</TITTEL></KORT>). The key comes from the table's sequence. A required
-- column the values leave out gets the picture file's name (without folder and extension), or
-- the new key where the column must be unique. Answers the key.
create function media_server.nytt_kort(p_tabell_id integer, p_init text, p_orig_filename text)
returns bigint language plpgsql volatile as $$
declare
  v_t       record;
  v_sekvens text;
  v_id      bigint;
  v_kolonne text[] := '{}';
  v_verdi   text[] := '{}';
  v_uttrykk text[] := '{}';
  v_filnamn text := nullif(regexp_replace(regexp_replace(coalesce(p_orig_filename, ''), '^.*[\\/]', ''),
                                          '\.[^.]*$', ''), '');
  v_e       xml;
  v_namn    text;
  c         record;
begin
  v_t := media_server.tabell(p_tabell_id);
  -- An init layout document is read by its field ids (21_init_oppsett_kort.sql).
  p_init := media_server.init_oppsett_som_kort(p_tabell_id, p_init);
  select lower(t.sekvens) into v_sekvens from oxa_metadata.skjema__tabell t where t.tabell_id = p_tabell_id;
  if v_sekvens is null then
    raise exception 'Tabellen % har ingen sekvens for nye kort', p_tabell_id using errcode = '55000';
  end if;
  v_id := nextval(v_sekvens);
  if nullif(btrim(p_init), '') is not null then
    foreach v_e in array xpath('/*/*', xmlparse(document p_init)) loop
      v_namn := lower((xpath('name(/*)', v_e))[1]::text);
      if not exists (select 1 from pg_attribute a
                      where a.attrelid = v_t.relasjon and a.attname = v_namn and a.attnum > 0
                        and not a.attisdropped and a.atttypid <> 'compat.ordimage'::regtype
                        and a.attname <> v_t.nokkel) then
        raise exception 'Kolonnen % finst ikkje i %', v_namn, v_t.relasjon using errcode = '42703';
      end if;
      if v_namn <> all (v_kolonne) then
        v_kolonne := v_kolonne || v_namn;
        v_verdi := v_verdi || nullif((xpath('string(/*)', v_e))[1]::text, '');
      end if;
    end loop;
  end if;
  for c in select a.attname,
                  exists (select 1 from pg_index i where i.indrelid = a.attrelid and i.indisunique
                             and i.indnkeyatts = 1 and i.indkey[0] = a.attnum) as unik
             from pg_attribute a
            where a.attrelid = v_t.relasjon and a.attnum > 0 and not a.attisdropped and a.attnotnull
              and not a.atthasdef and a.attname <> v_t.nokkel and a.attname <> all (v_kolonne)
              and a.atttypid <> 'compat.ordimage'::regtype
  loop
    v_kolonne := v_kolonne || c.attname::text;
    v_verdi := v_verdi || case when c.unik or v_filnamn is null then v_id::text else v_filnamn end;
  end loop;
  for i in 1 .. coalesce(array_length(v_kolonne, 1), 0) loop
    select format('cast($2[%s] as %s)', i, format_type(a.atttypid, a.atttypmod)) into v_namn
      from pg_attribute a where a.attrelid = v_t.relasjon and a.attname = v_kolonne[i];
    v_uttrykk := v_uttrykk || v_namn;
  end loop;
  execute format('insert into %s (%I%s) values (cast($1 as %s)%s)', v_t.relasjon, v_t.nokkel,
                 (select coalesce(string_agg(', ' || quote_ident(k), ''), '') from unnest(v_kolonne) k),
                 v_t.nokkeltype,
                 (select coalesce(string_agg(', ' || u, ''), '') from unnest(v_uttrykk) u))
    using v_id, v_verdi;
  return v_id;
end $$;

-- The media-group unit of a card, made on first use.
create function media_server.mediagruppe_enhet(p_tabell_id integer, p_kort_id bigint) returns integer
language plpgsql volatile as $$
declare
  v_id integer;
begin
  select e.mediagruppe_enhet_id into v_id from oxa_felles.mediagruppe_enhet e
   where e.mediakort_tabell_id = p_tabell_id and e.mediakort_id = p_kort_id;
  if v_id is null then
    insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
    values (p_tabell_id, p_kort_id) returning mediagruppe_enhet_id into v_id;
  end if;
  return v_id;
end $$;

-- Takes the uploaded file into a new media file of an existing card of a media-card table.
create function media_server.last_inn(p_sti text, p_tabell_id integer, p_kort_id bigint, p_relasjon_id integer,
                                      p_prosess text, p_orig_filename text)
returns integer language plpgsql volatile as $$
declare
  v_t       record;
  v_finst   boolean;
  v_innhald bytea;
  v_id      integer;
begin
  if not exists (select 1 from oxa_metadata.mb__mediakort_tabell m where m.tabell_id = p_tabell_id) then
    raise exception 'Tabellen % er ingen tabell for mediekort', p_tabell_id using errcode = '22023';
  end if;
  v_t := media_server.tabell(p_tabell_id);
  execute format('select exists (select 1 from %s where %I = cast($1 as %s))', v_t.relasjon, v_t.nokkel,
                 v_t.nokkeltype) into v_finst using p_kort_id;
  if not v_finst then
    raise exception 'Mediekortet % finst ikkje i %', p_kort_id, v_t.relasjon using errcode = 'P0002';
  end if;
  v_innhald := oxa_felles.les_og_fjern_mediefil(p_sti);
  insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, relasjon_id, bilde,
                                    orig_filnamn, prosess_string)
  values (p_tabell_id, p_kort_id, 1, p_relasjon_id, oxa_felles.ordimage_med_eigenskapar(v_innhald),
          p_orig_filename, p_prosess)
  returning mediafil_id into v_id;
  -- The card shows the picture (05_relasjoner.sql).
  perform media_server.kort_fikk_bilde(media_server.mediagruppe_enhet(p_tabell_id, p_kort_id), p_tabell_id, p_kort_id,
                                       p_relasjon_id, v_id, v_innhald);
  return v_id;
end $$;

create function media_server.load_image_til_mediakort(
  v_tmp_location varchar, v_mediakort_tabell_id numeric, v_mediakort_id numeric, v_relasjon_id numeric,
  v_prosess_string varchar, v_orig_filename varchar,
  out function_result numeric, out v_mediafil_id numeric)
language plpgsql volatile as $$
begin
  v_mediafil_id := media_server.last_inn(v_tmp_location, v_mediakort_tabell_id::integer, v_mediakort_id::bigint,
                                         v_relasjon_id::integer, v_prosess_string, v_orig_filename);
  function_result := v_mediafil_id;
exception when others then
  perform oxa_felles.fjern_mediefil(v_tmp_location);
  raise;
end $$;

create function media_server.load_image_til_nytt_mediakort(
  v_tmp_location varchar, v_mediakort_tabell_id numeric, v_init_mediakort text, v_relasjon_id numeric,
  v_prosess_string varchar, v_orig_filename varchar,
  out function_result numeric, out v_mediakort_id numeric, out v_mediafil_id numeric)
language plpgsql volatile as $$
begin
  if not exists (select 1 from oxa_metadata.mb__mediakort_tabell m where m.tabell_id = v_mediakort_tabell_id) then
    raise exception 'Tabellen % er ingen tabell for mediekort', v_mediakort_tabell_id using errcode = '22023';
  end if;
  v_mediakort_id := media_server.nytt_kort(v_mediakort_tabell_id::integer, v_init_mediakort, v_orig_filename);
  v_mediafil_id := media_server.last_inn(v_tmp_location, v_mediakort_tabell_id::integer, v_mediakort_id::bigint,
                                         v_relasjon_id::integer, v_prosess_string, v_orig_filename);
  function_result := v_mediafil_id;
exception when others then
  perform oxa_felles.fjern_mediefil(v_tmp_location);
  raise;
end $$;

create function media_server.load_image_til_samlingsobjekt(
  v_tmp_location varchar, v_mediakort_tabell_id numeric, v_samlingsobjekt_tabell_id numeric,
  v_samlingsobjekt_id numeric, v_init_mediakort text, v_relasjon_mediakort_id numeric,
  v_relasjon_samlingsobjekt_id numeric, v_prosess_string varchar, v_orig_filename varchar,
  out function_result numeric, out v_mediakort_id numeric, out v_mediafil_id numeric)
language plpgsql volatile as $$
declare
  v_t     record;
  v_finst boolean;
begin
  v_t := media_server.tabell(v_samlingsobjekt_tabell_id::integer);
  execute format('select exists (select 1 from %s where %I = cast($1 as %s))', v_t.relasjon, v_t.nokkel,
                 v_t.nokkeltype) into v_finst using v_samlingsobjekt_id;
  if not v_finst then
    raise exception 'Objektet % finst ikkje i %', v_samlingsobjekt_id, v_t.relasjon using errcode = 'P0002';
  end if;
  select r.function_result, r.v_mediakort_id, r.v_mediafil_id
    into function_result, v_mediakort_id, v_mediafil_id
    from media_server.load_image_til_nytt_mediakort(v_tmp_location, v_mediakort_tabell_id, v_init_mediakort,
                                                    v_relasjon_mediakort_id, v_prosess_string,
                                                    v_orig_filename) r;
  -- The object shows the new card's photograph (05_relasjoner.sql).
  perform media_server.vis_paa_objekt(media_server.mediagruppe_enhet(v_mediakort_tabell_id::integer,
                                                                     v_mediakort_id::bigint),
                                      v_samlingsobjekt_tabell_id::integer, v_samlingsobjekt_id::bigint,
                                      v_relasjon_samlingsobjekt_id::integer);
exception when others then
  perform oxa_felles.fjern_mediefil(v_tmp_location);
  raise;
end $$;

create function media_server.opprett_nytt_kort(v_tabell_id numeric, v_init_kort text, v_orig_filename varchar,
                                               out function_result numeric)
language plpgsql volatile as $$
begin
  function_result := media_server.nytt_kort(v_tabell_id::integer, v_init_kort, v_orig_filename);
end $$;

-- The card of the table that already holds a picture of the file's name (folder and letter case
-- aside); null when none, never 0: the batch reads the answer one way, as the card's id when there
-- is one. V_ANTALL: how many cards hold one.
create function media_server.finn_eobjekt_med_filnavn(v_tabell_id numeric, v_filnavn varchar,
                                                      out function_result numeric, out v_antall numeric)
language sql stable as $$
  select min(f.mediakort_id), count(distinct f.mediakort_id)
    from oxa_felles.media_fil f
   where f.mediakort_tabell_id = v_tabell_id
     and lower(regexp_replace(f.orig_filnamn, '^.*[\\/]', '')) = lower(regexp_replace(v_filnavn, '^.*[\\/]', ''))
$$;

-- A further file of a media file (the raw original of a developed picture), taken from the
-- server path the media server gave.
create function media_server.set_file_as_mediasrc(fullpath varchar, mediaobjekt_id numeric, v_format_id numeric,
                                                  v_tabell_id numeric, out function_result numeric)
language plpgsql volatile as $$
begin
  if not exists (select 1 from oxa_felles.media_fil f where f.mediafil_id = mediaobjekt_id) then
    raise exception 'Mediefila % finst ikkje', mediaobjekt_id using errcode = 'P0002';
  end if;
  insert into oxa_felles.media_kjelde (mediafil_id, format_id, innhald)
  values (mediaobjekt_id, v_format_id, oxa_felles.les_og_fjern_mediefil(fullpath))
  on conflict (mediafil_id, format_id) do update set innhald = excluded.innhald;
  function_result := 1;
exception when others then
  perform oxa_felles.fjern_mediefil(fullpath);
  raise;
end $$;

-- The procedures below keep what a row shows of its photographs in step with its links, through
-- media_server.vis_paa_objekt and media_server.folg_default (05_relasjoner.sql, loaded after this
-- file; PL/pgSQL finds them when it runs).

-- A drop links in the role the user chose, and the row shows the photograph. A link is made only
-- to a unit that is there: one removed since the user picked it up is refused by name, so that
-- the user hears which photograph it was.
create procedure media_server.add_mediagruppe_til_eobjekt(v_tabell_id numeric, v_rad_id numeric,
                                                          v_mediagruppe_enhets_id numeric, v_relasjon numeric)
language plpgsql as $$
begin
  if not exists (select 1 from oxa_felles.mediagruppe_enhet e
                  where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id) then
    raise exception 'Fotografiet % finnes ikke lenger', v_mediagruppe_enhets_id using errcode = 'P0002';
  end if;
  perform media_server.vis_paa_objekt(v_mediagruppe_enhets_id::integer, v_tabell_id::integer, v_rad_id::bigint,
                                      v_relasjon::integer, true);
end $$;

-- The unit is taken off the object, and the row no longer names it as its photograph.
create procedure media_server.fjern_mediagruppe_fra_eobjekt(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                            rad_id numeric)
language plpgsql as $$
begin
  delete from oxa_felles.mediagruppe_eksterntobjekt e
   where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id and e.tabell_id = v_tabell_id and e.rad_id = $3;
  perform media_server.folg_default(v_tabell_id::integer, $3::bigint);
end $$;

-- The unit becomes the object's default picture, the one the row names; the object's other units
-- stop being it.
create procedure media_server.set_def_mediagruppe_eobjekt(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                          rad_id numeric)
language plpgsql as $$
begin
  update oxa_felles.mediagruppe_eksterntobjekt e
     set er_default = case when e.mediagruppe_enhet_id = v_mediagruppe_enhets_id then '1' else '0' end
   where e.tabell_id = v_tabell_id and e.rad_id = $3;
  perform media_server.folg_default(v_tabell_id::integer, $3::bigint);
end $$;

-- Removes the unit from the object; a unit that then belongs to no object goes, with its files.
-- The row no longer names it as its photograph either.
create procedure media_server.slett_mediagruppe(v_mediagruppe_enhets_id numeric, v_tabell_id numeric,
                                                rad_id numeric)
language plpgsql as $$
begin
  delete from oxa_felles.mediagruppe_eksterntobjekt e
   where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id and e.tabell_id = v_tabell_id and e.rad_id = $3;
  if not exists (select 1 from oxa_felles.mediagruppe_eksterntobjekt e
                  where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id) then
    call media_server.remove_mediagruppe(v_mediagruppe_enhets_id);
  end if;
  perform media_server.folg_default(v_tabell_id::integer, $3::bigint);
end $$;

-- The unit, its links and its card's media files.
create procedure media_server.remove_mediagruppe(v_mediagruppe_enhets_id numeric)
language plpgsql as $$
declare
  v_e record;
begin
  delete from oxa_felles.mediagruppe_enhet e where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id
  returning e.mediakort_tabell_id, e.mediakort_id into v_e;
  if found then
    delete from oxa_felles.media_fil f
     where f.mediakort_tabell_id = v_e.mediakort_tabell_id and f.mediakort_id = v_e.mediakort_id;
  end if;
end $$;

grant execute on all functions in schema media_server to public;
grant execute on all procedures in schema media_server to public;
