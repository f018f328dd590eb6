-- What the picture windows read beside the media files themselves: each media file's own stamp
-- picture, the page number of a media-group unit, the media file an object opens with, the
-- content format of a picture, and the shared register of places that the place picker searches.
set role oxa_eigar;

-- A small picture of the media file for lists of stamp pictures; empty until one is made.
alter table oxa_felles.media_fil add column if not exists icon_representation compat.ordimage;
alter table oxa_felles.media_fil alter column icon_representation set storage external;

-- The page of a media-group unit among the units of the object it belongs to (its first link, by
-- table and row): the default unit first, then by the unit's id. 1 for a unit linked to nothing.
create function oxa_felles.mediagruppe_sidenr(p_enhet integer) returns integer
language sql stable as $$
  with obj as (
    select o.tabell_id, o.rad_id
      from oxa_felles.mediagruppe_eksterntobjekt o
     where o.mediagruppe_enhet_id = p_enhet
     order by o.tabell_id, o.rad_id
     limit 1)
  select coalesce(
    (select n from (
       select o.mediagruppe_enhet_id,
              row_number() over (order by o.er_default desc, o.mediagruppe_enhet_id) as n
         from oxa_felles.mediagruppe_eksterntobjekt o, obj
        where o.tabell_id = obj.tabell_id and o.rad_id = obj.rad_id) r
      where r.mediagruppe_enhet_id = p_enhet)::integer, 1)
$$;
grant execute on function oxa_felles.mediagruppe_sidenr(integer) to public;

-- The media file an object (table id, row key as text) opens with: the display file of its
-- default unit, else of its first unit; the display file is the unit's own choice or else the
-- first file of its card. -1 when the object has no pictures or the key is no row key.
create function oxa_felles.getdefaultmediafilforeobjekt(p_tabell_id integer, p_objekt_id varchar)
returns integer
language plpgsql stable as $$
declare
  v_rad bigint;
  v_fil integer;
begin
  if p_objekt_id is null or p_objekt_id !~ '^\s*-?\d{1,18}\s*$' then
    return -1;
  end if;
  v_rad := trim(p_objekt_id)::bigint;
  select coalesce(e.fremvisnings_mediafil_id,
                  (select min(f.mediafil_id) from oxa_felles.media_fil f
                    where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id))
    into v_fil
    from oxa_felles.mediagruppe_eksterntobjekt o
    join oxa_felles.mediagruppe_enhet e on e.mediagruppe_enhet_id = o.mediagruppe_enhet_id
   where o.tabell_id = p_tabell_id and o.rad_id = v_rad
   order by o.er_default desc, o.mediagruppe_enhet_id
   limit 1;
  return coalesce(v_fil, -1);
end $$;
grant execute on function oxa_felles.getdefaultmediafilforeobjekt(integer, varchar) to public;

-- Places: a shared register that photo sheets and objects point at.
create sequence oxa_felles.sted_id_seq start 1000;
create table oxa_felles.sted (
  sted_id     integer primary key,
  nasjon      varchar(60),
  fylke       varchar(60),
  kommune     varchar(60),
  lokalitet   varchar(200),
  adresse     varchar(200),
  omraade     varchar(200),
  gaardsnavn  varchar(100),
  prestegjeld varchar(100),
  gnr         varchar(20),
  bnr         varchar(20)
);
create index sted_kommune on oxa_felles.sted (upper(kommune));
grant select on oxa_felles.sted to public;

-- The image type's getContentFormat: the picture's pixels as the type names them (24BITRGB,
-- 8BITGRAY, MONOCHROME, ...), read from the content's header.
reset role;
create function compat.getcontentformat(p_image compat.ordimage) returns varchar
language plpython3u immutable as $py$
import io
from PIL import Image
if p_image is None or p_image['content'] is None:
    return None
try:
    mode = Image.open(io.BytesIO(p_image['content'])).mode
except Exception:
    return None
return {'1': 'MONOCHROME', 'L': '8BITGRAY', 'P': '8BITLUT', 'RGB': '24BITRGB', 'RGBA': '32BITRGBA',
        'CMYK': '32BITCMYK', 'I;16': '16BITGRAY', 'LA': '16BITGRAYA'}.get(mode, mode)
$py$;
grant execute on function compat.getcontentformat(compat.ordimage) to public;
