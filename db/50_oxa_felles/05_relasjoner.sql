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

-- What a card or an object shows of the photographs it gets ------------------------------------------
--
-- A row shows its photographs three ways: the list of photographs linked to it (the media-group
-- frames), its default photograph among them, and, on a table with a column
-- MEDIAGRUPPE_ENHETS_ID, the photograph the row names itself (the thumbnail of the photo cards and
-- the collection viewers). Whatever way a photograph comes to a row (an upload to a new or an
-- existing card, an upload to a collection object, a drop on the thumbnail), the server keeps the
-- three in step, so that every client shows it without knowing how it came.

-- The table a link names a row of: the last of the tables that represent one another, as the
-- clients link to it.
create function media_server.koblingstabell(p_tabell_id integer) returns integer
language sql stable as $$
  with recursive kjede (tabell_id, neste, steg) as (
    select t.tabell_id, t.representerer_tabell_id, 0
      from oxa_metadata.skjema__tabell t where t.tabell_id = p_tabell_id
    union all
    select t.tabell_id, t.representerer_tabell_id, k.steg + 1
      from kjede k join oxa_metadata.skjema__tabell t on t.tabell_id = k.neste
     where k.neste <> k.tabell_id and k.steg < 50)
  select coalesce((select k.tabell_id from kjede k order by k.steg desc limit 1), p_tabell_id)
$$;

-- The row's own photograph, in the column MEDIAGRUPPE_ENHETS_ID of the row's table: set to the
-- unit when it names none (p_bare_tom) or always. A table without that column, or one that is no
-- plain table with a simple key, has nothing to set; nor has a row another session holds locked
-- (the user is editing it): it shows its default photograph until the next photograph comes.
create function media_server.sett_eget_fotografi(p_tabell_id integer, p_rad_id bigint, p_enhet integer,
                                                  p_bare_tom boolean) returns void
language plpgsql volatile as $$
declare
  v_t     record;
  v_ledig boolean;
begin
  begin
    v_t := media_server.tabell(p_tabell_id);
  exception when others then
    return;
  end;
  if not exists (select 1 from pg_attribute a join pg_class c on c.oid = a.attrelid
                  where a.attrelid = v_t.relasjon and c.relkind in ('r', 'p')
                    and a.attname = 'mediagruppe_enhets_id' and a.attnum > 0 and not a.attisdropped) then
    return;
  end if;
  execute format('select true from %s where %I = cast($1 as %s) %s for update skip locked', v_t.relasjon,
                 v_t.nokkel, v_t.nokkeltype, case when p_bare_tom then 'and mediagruppe_enhets_id is null' else '' end)
    into v_ledig using p_rad_id;
  if v_ledig then
    execute format('update %s set mediagruppe_enhets_id = $1 where %I = cast($2 as %s)', v_t.relasjon, v_t.nokkel,
                   v_t.nokkeltype)
      using p_enhet, p_rad_id;
  end if;
end $$;

-- The unit becomes a photograph of the row in the role: linked (a link that is there keeps its
-- role unless p_ny_rolle), the row's default photograph when it has none, and the row's own
-- photograph when it names none.
create function media_server.vis_paa_objekt(p_enhet integer, p_tabell_id integer, p_rad_id bigint,
                                            p_relasjon integer, p_ny_rolle boolean default false) returns void
language plpgsql volatile as $$
declare
  v_kobling integer := media_server.koblingstabell(p_tabell_id);
begin
  insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
  values (p_enhet, v_kobling, p_rad_id, p_relasjon,
          case when exists (select 1 from oxa_felles.mediagruppe_eksterntobjekt e
                             where e.tabell_id = v_kobling and e.rad_id = p_rad_id and e.er_default = '1')
               then '0' else '1' end)
  on conflict (mediagruppe_enhet_id, tabell_id, rad_id) do update
    set relasjon_id = case when p_ny_rolle then excluded.relasjon_id
                           else oxa_felles.mediagruppe_eksterntobjekt.relasjon_id end;
  perform media_server.sett_eget_fotografi(p_tabell_id, p_rad_id, p_enhet, true);
end $$;

-- The row names the default photograph among those linked to it, or none when none is linked.
create function media_server.folg_default(p_tabell_id integer, p_rad_id bigint) returns void
language plpgsql volatile as $$
begin
  perform media_server.sett_eget_fotografi(
    p_tabell_id, p_rad_id,
    (select e.mediagruppe_enhet_id from oxa_felles.mediagruppe_eksterntobjekt e
      where e.tabell_id = media_server.koblingstabell(p_tabell_id) and e.rad_id = p_rad_id
      order by e.er_default desc, e.mediagruppe_enhet_id limit 1),
    false);
end $$;

reset role;
-- A small JPEG of a picture (at most 120 x 120) for a unit's stamp; null for content the image
-- library cannot read. A JPEG is read at a reduced size; a 16-bit picture is brought to 8 bits.
create function oxa_felles.frimerke_av(p_innhald bytea) returns bytea
language plpython3u immutable as $py$
import io
from PIL import Image
if p_innhald is None:
    return None
try:
    im = Image.open(io.BytesIO(p_innhald))
    if im.format == 'JPEG':
        im.draft('RGB', (240, 240))
    if im.mode in ('I;16', 'I;16B', 'I;16L', 'I;16N', 'I'):
        im = im.convert('I').point(lambda v: v * (1.0 / 256)).convert('L')
    im.thumbnail((120, 120))
    if im.mode not in ('RGB', 'L'):
        im = im.convert('RGB')
    out = io.BytesIO()
    im.save(out, 'JPEG', quality=85)
    return out.getvalue()
except Exception:
    return None
$py$;
set role oxa_eigar;

-- A picture has come to a card of a media-card table as a new media file (the card's unit made on
-- first use): the file gets its stamp, which the lists of pictures show, and so does the unit, from
-- its first picture; a card that names its own photograph (a photo card, a photo sheet, an art
-- work) shows it as a photograph of its own, in the role its table gives its pictures, or the
-- first standard role.
create function media_server.kort_fikk_bilde(p_enhet integer, p_tabell_id integer, p_kort_id bigint,
                                             p_relasjon_id integer, p_mediafil_id integer, p_innhald bytea)
returns void
language plpgsql volatile as $$
declare
  v_frimerke compat.ordimage := oxa_felles.ordimage_med_eigenskapar(oxa_felles.frimerke_av(p_innhald));
begin
  -- The picture is a version of the photograph, as its process string says (51_mediagrupper).
  update oxa_felles.media_fil f set media_objekt_id = media_server.lag_versjoner(p_enhet, f.prosess_string)
   where f.mediafil_id = p_mediafil_id;
  if v_frimerke is not null then
    update oxa_felles.media_fil f set icon_representation = v_frimerke where f.mediafil_id = p_mediafil_id;
    update oxa_felles.mediagruppe_enhet e set frimerkebilde = v_frimerke
     where e.mediagruppe_enhet_id = p_enhet and e.frimerkebilde is null;
  end if;
  perform media_server.vis_paa_objekt(
    p_enhet, p_tabell_id, p_kort_id,
    coalesce((select r.id from oxa_felles.mediagruppe_relasjon r where r.id = p_relasjon_id),
             (select min(r.id) from oxa_felles.mediagruppe_relasjon r where r.standard = '1')))
   where exists (select 1 from pg_attribute a
                  where a.attrelid = (media_server.tabell(p_tabell_id)).relasjon
                    and a.attname = 'mediagruppe_enhets_id' and a.attnum > 0 and not a.attisdropped);
end $$;

grant execute on all functions in schema media_server to public;
grant execute on all procedures in schema media_server to public;
