-- What a photograph is to the object it is linked to: the relation roles of the links of
-- media-group units, and what a unit's thumbnail shows (a title, the media file opened from it and
-- a small stamp picture of its own).
set role oxa_eigar;

-- The roles a link can have. The standard ones are offered first; the rest on request.
create table oxa_felles.mediagruppe_relasjon (
  id               integer primary key,
  navn             varchar(100) not null unique,
  kort_beskrivelse varchar(400),
  standard         varchar(1) not null default '0' check (standard in ('0', '1'))
);
grant select on oxa_felles.mediagruppe_relasjon to public;

-- "if not exists": the pages of the archive read the same table and may bring columns of their own.
alter table oxa_felles.mediagruppe_enhet
  add column if not exists tittel                   varchar(400),
  add column if not exists fremvisnings_mediafil_id integer,
  add column if not exists frimerkebilde            compat.ordimage;
alter table oxa_felles.mediagruppe_enhet alter column frimerkebilde set storage external;

-- The unit as a collection's schema shows it (felles__mediagruppe_enhet in each collection
-- schema): its key under the name the clients use, and the media file it opens, its own choice or
-- else the first file of its card.
create function oxa_felles.lag_felles_mediagruppe_enhet(p_skjema text, p_rolle text) returns void
language plpgsql as $$
begin
  execute format($v$
    create view %I.felles__mediagruppe_enhet as
    select e.mediagruppe_enhet_id as mediagruppe_enhets_id, e.mediakort_tabell_id, e.mediakort_id, e.tittel,
           coalesce(e.fremvisnings_mediafil_id,
                    (select min(f.mediafil_id) from oxa_felles.media_fil f
                      where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id))
             as fremvisnings_mediafil_id,
           e.frimerkebilde
      from oxa_felles.mediagruppe_enhet e$v$, p_skjema);
  execute format('grant select on %I.felles__mediagruppe_enhet to %I', p_skjema, p_rolle);
end $$;
revoke execute on function oxa_felles.lag_felles_mediagruppe_enhet(text, text) from public;

-- A link is made only to a unit that is there: one removed since the user picked it up is refused
-- by name, so that the user hears which photograph it was.
create or replace procedure media_server.add_mediagruppe_til_eobjekt(v_tabell_id numeric, v_rad_id numeric,
                                                                     v_mediagruppe_enhets_id numeric,
                                                                     v_relasjon numeric)
language plpgsql as $$
begin
  if not exists (select 1 from oxa_felles.mediagruppe_enhet e
                  where e.mediagruppe_enhet_id = v_mediagruppe_enhets_id) then
    raise exception 'Fotografiet % finnes ikke lenger', v_mediagruppe_enhets_id using errcode = 'P0002';
  end if;
  insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id)
  values (v_mediagruppe_enhets_id, v_tabell_id, v_rad_id, v_relasjon)
  on conflict (mediagruppe_enhet_id, tabell_id, rad_id) do update set relasjon_id = excluded.relasjon_id;
end $$;
