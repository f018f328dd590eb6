-- The automatic upload of developed pictures and the choice of media card for pictures of a
-- collection object:
--   oxa_metadata.mb__objekt                       the kind of object (media type) of a table
--   oxa_metadata.mb__samlingsobjekt_mediaobjekt   which media-card tables may hold the pictures of
--                                                 a collection-object table, in which relation
--   oxa_metadata.autoopplasting_oppsett           the automatic upload's set-up of a user, per
--                                                 table and viewer, read and written only through
--                                                 media_base and only for the logon user
set role oxa_eigar;

create table oxa_metadata.mb__objekt (
  tabell_id   integer primary key references oxa_metadata.skjema__tabell on delete cascade,
  objekt_type varchar(100) not null
);

create table oxa_metadata.mb__samlingsobjekt_mediaobjekt (
  samlingsobjekt_tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  mediakort_tabell_id      integer not null references oxa_metadata.skjema__tabell on delete cascade,
  relasjon_id              integer not null references oxa_felles.mediagruppe_relasjon,
  primary key (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id)
);
grant select on oxa_metadata.mb__objekt, oxa_metadata.mb__samlingsobjekt_mediaobjekt to public;

create table oxa_metadata.autoopplasting_oppsett (
  usr                 varchar(128) not null check (usr = upper(usr)),
  tabell_id           integer not null references oxa_metadata.skjema__tabell on delete cascade,
  viewer_id           varchar(100) not null,
  fremkallingsprogram varchar(1000),
  raw_ekstensjon      varchar(20),
  raw_mappe           varchar(1000),
  fremkalte_mappe     varchar(1000),
  overfoerte_mappe    varchar(1000),
  mediakort_tabell_id integer references oxa_metadata.skjema__tabell on delete set null,
  relasjon_id         integer,
  process_string      text,
  primary key (usr, tabell_id, viewer_id)
);
-- No rights on the table itself: a user reaches only the rows of their own logon.

-- A set-up belongs to the logon user; naming another user is refused.
create function media_base.oppsett_bruker(v_usr varchar) returns varchar
language plpgsql stable as $$
begin
  if v_usr is null or upper(v_usr) <> upper(session_user) then
    raise exception 'Oppsettet til en annen bruker kan ikke leses eller endres' using errcode = '42501';
  end if;
  return upper(session_user);
end $$;

-- The set-up of the key; all fields null when none is stored (FUNCTION_RESULT 0, else 1).
create function media_base.get_autoopplasting_oppsett(
  v_usr varchar, v_tabell_id integer, v_viewer_id varchar, out function_result integer,
  out fremkallingsprogram varchar, out raw_ekstensjon varchar, out raw_mappe varchar,
  out fremkalte_mappe varchar, out overfoerte_mappe varchar, out mediakort_tabell_id integer,
  out relasjon_id integer, out process_string text)
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_bruker varchar := media_base.oppsett_bruker(v_usr);
begin
  select o.fremkallingsprogram, o.raw_ekstensjon, o.raw_mappe, o.fremkalte_mappe, o.overfoerte_mappe,
         o.mediakort_tabell_id, o.relasjon_id, o.process_string
    into fremkallingsprogram, raw_ekstensjon, raw_mappe, fremkalte_mappe, overfoerte_mappe,
         mediakort_tabell_id, relasjon_id, process_string
    from oxa_metadata.autoopplasting_oppsett o
   where o.usr = v_bruker and o.tabell_id = v_tabell_id and o.viewer_id = v_viewer_id;
  function_result := case when found then 1 else 0 end;
end $$;

-- Stores the set-up of the key in the caller's transaction; a media-card table of 0 is none.
create procedure media_base.set_autoopplasting_oppsett(
  v_usr varchar, v_tabell_id integer,
  v_fremkallingsprogram varchar, v_raw_ekstensjon varchar, v_raw_mappe varchar, v_fremkalte_mappe varchar,
  v_overfoerte_mappe varchar, v_mediakort_tabell_id integer, v_relasjon_id integer, v_process_string text,
  v_viewer_id varchar)
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_bruker varchar := media_base.oppsett_bruker(v_usr);
begin
  insert into oxa_metadata.autoopplasting_oppsett as o
    (usr, tabell_id, viewer_id, fremkallingsprogram, raw_ekstensjon, raw_mappe, fremkalte_mappe,
     overfoerte_mappe, mediakort_tabell_id, relasjon_id, process_string)
  values (v_bruker, v_tabell_id, v_viewer_id, v_fremkallingsprogram, v_raw_ekstensjon, v_raw_mappe,
          v_fremkalte_mappe, v_overfoerte_mappe, nullif(v_mediakort_tabell_id, 0), v_relasjon_id,
          v_process_string)
  on conflict (usr, tabell_id, viewer_id) do update
    set fremkallingsprogram = excluded.fremkallingsprogram, raw_ekstensjon = excluded.raw_ekstensjon,
        raw_mappe = excluded.raw_mappe, fremkalte_mappe = excluded.fremkalte_mappe,
        overfoerte_mappe = excluded.overfoerte_mappe, mediakort_tabell_id = excluded.mediakort_tabell_id,
        relasjon_id = excluded.relasjon_id, process_string = excluded.process_string;
end $$;

create function media_base.get_relasjontekst(v_rel_id integer) returns varchar
language sql stable as $$
  select navn from oxa_felles.mediagruppe_relasjon where id = v_rel_id
$$;

create function media_base.get_tabelltekst(v_tabell_id integer) returns varchar
language sql stable as $$
  select coalesce(display_navn, navn) from oxa_metadata.skjema__tabell where tabell_id = v_tabell_id
$$;

-- The person universe of a photograph (a media-group unit): that of the table of media cards
-- the unit belongs to; null for a unit the caller cannot see or that has no such table.
create function media_base.get_personuniversformgruppe(v_mediagruppe_enhets_id integer) returns integer
language sql stable as $$
  select media_base.get_personuniversformediakort(e.mediakort_tabell_id)
    from oxa_felles.mediagruppe_enhet e where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id
$$;

grant execute on all functions in schema media_base to public;
grant execute on all procedures in schema media_base to public;

-- Removes a file the media server named that no registration took, when it is still there (a
-- transfer that failed or was stopped between its upload and its registration).
create function media_server.fjern_tmp_fil(v_tmp_location varchar, out function_result numeric)
language plpgsql volatile as $$
begin
  function_result := case when oxa_felles.fjern_mediefil(v_tmp_location) then 1 else 0 end;
end $$;
grant execute on function media_server.fjern_tmp_fil(varchar) to public;

reset role;
