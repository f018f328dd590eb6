-- The shared media schema: media formats with the server folders their files go to, the media
-- files (pictures) of media cards, media-group units and their links to collection objects, and
-- the server-side work on files and pictures that the media server and the picture columns need.
--
-- An uploaded file waits for its registration in the uploading session (below), under a name the
-- media server handed out: a path below the media folders named in oxa_felles.media_format, in the
-- folder of the current database. Pictures are handled in Python with the Pillow image library
-- (plpython3u): reading a picture's properties and scaling or converting it.
reset role;
create extension if not exists plpython3u;

set role oxa_eigar;
create schema oxa_felles;
grant usage on schema oxa_felles to public;

-- Media formats. The folder is where the server keeps uploaded files of the format until they are
-- taken into the database; each database has a folder of its own below it.
create table oxa_felles.media_format (
  format_id integer primary key,
  navn      varchar(60) not null unique,
  mappe     varchar(1000) not null
);
grant select on oxa_felles.media_format to public;

create sequence oxa_felles.mediafil_seq start 1000;
-- One picture of a media card: the card is a row of a media-card table (its table id and key).
create table oxa_felles.media_fil (
  mediafil_id         integer primary key default nextval('oxa_felles.mediafil_seq'),
  mediakort_tabell_id integer not null,
  mediakort_id        bigint not null,
  format_id           integer references oxa_felles.media_format,
  relasjon_id         integer,
  bilde               compat.ordimage,
  -- The picture's file format beside it: the picture is one value with its bytes, so asking it
  -- for its format reads the whole picture, and a list of a document's pages by format would
  -- read every page.
  bilde_filformat     varchar(20) generated always as ((bilde).fileformat) stored,
  orig_filnamn        varchar(4000),
  prosess_string      varchar(4000),
  registrert_av       varchar(128) not null default upper(session_user),
  registrert_dato     timestamp not null default localtimestamp(0)
);
create index media_fil_kort on oxa_felles.media_fil (mediakort_tabell_id, mediakort_id);
-- Pictures come compressed already: trying to compress them again only costs time.
alter table oxa_felles.media_fil alter column bilde set storage external;

-- A further file (a raw original, say) kept with a media file.
create table oxa_felles.media_kjelde (
  mediafil_id integer not null references oxa_felles.media_fil on delete cascade,
  format_id   integer not null references oxa_felles.media_format,
  innhald     bytea not null,
  primary key (mediafil_id, format_id)
);
alter table oxa_felles.media_kjelde alter column innhald set storage external;

-- A media-group unit: the pictures of one media card as a unit that other objects point at.
create sequence oxa_felles.mediagruppe_enhet_seq start 1000;
create table oxa_felles.mediagruppe_enhet (
  mediagruppe_enhet_id integer primary key default nextval('oxa_felles.mediagruppe_enhet_seq'),
  mediakort_tabell_id  integer not null,
  mediakort_id         bigint not null,
  unique (mediakort_tabell_id, mediakort_id)
);

-- The objects (table id and row key) a media-group unit belongs to, in a relation role.
create table oxa_felles.mediagruppe_eksterntobjekt (
  mediagruppe_enhet_id integer not null references oxa_felles.mediagruppe_enhet on delete cascade,
  tabell_id            integer not null,
  rad_id               bigint not null,
  relasjon_id          integer,
  er_default           varchar(1) not null default '0' check (er_default in ('0', '1')),
  primary key (mediagruppe_enhet_id, tabell_id, rad_id)
);
create index mediagruppe_eksterntobjekt_obj on oxa_felles.mediagruppe_eksterntobjekt (tabell_id, rad_id);

-- Who may register pictures is the site's choice: it grants these tables, their sequences and
-- the file routines below to the roles of its collections (the demo does so in 90_demo).

-- Uploaded files ----------------------------------------------------------------------------------
--
-- These belong to the superuser (the path check is untrusted Python, which runs with the server's
-- own rights on the machine), and only the roles the site grants them to may call them.
reset role;

-- The path with symbolic links, ".", "..", doubled and trailing slashes resolved, as the server's
-- machine sees it; the path as it is where it names nothing yet.
create function oxa_felles.kanonisk_sti(p_sti text) returns text
language plpython3u stable as $py$
import os
return os.path.realpath(p_sti)
$py$;

-- A media folder is kept as its canonical path: absolute, without symbolic links, "." or "..",
-- doubled or trailing slashes. The media server builds the paths it hands out from the folder as
-- stored and takes back only paths that are their own canonical form, so a folder stored any
-- other way would refuse every upload. A folder that cannot be made canonical is refused, saying
-- why.
create function oxa_felles.kanonisk_mediemappe() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  if nullif(btrim(coalesce(new.mappe, '')), '') is null then
    raise exception 'Mediemappa til formatet % mangler', new.navn using errcode = '22023';
  end if;
  if left(new.mappe, 1) <> '/' then
    raise exception 'Mediemappa «%» er ingen absolutt sti på tjeneren', new.mappe using errcode = '22023';
  end if;
  new.mappe := oxa_felles.kanonisk_sti(new.mappe);
  if new.mappe = '/' then
    raise exception 'Mediemappa kan ikke være rotmappa på tjeneren' using errcode = '22023';
  end if;
  return new;
end $$;
create trigger media_format_kanonisk_mappe before insert or update of mappe on oxa_felles.media_format
  for each row execute function oxa_felles.kanonisk_mediemappe();

-- A path the media server handed out, checked: its absolute form, or why it is refused. A folder
-- that is no longer its own canonical path (a folder on the way replaced by a symbolic link since
-- it was stored) is named as the reason.
create function oxa_felles.prov_mediefil_sti(p_sti text, out sti text, out feil text)
language plpython3u stable as $py$
import os, re
if p_sti is None:
    return None, 'Manglar filnamn på tenaren'
sti = os.path.realpath(p_sti)
db = plpy.execute("select current_database() as d")[0]['d']
for r in plpy.execute("select mappe from oxa_felles.media_format order by format_id"):
    lagra = os.path.join(r['mappe'], db)
    rot = os.path.realpath(lagra)
    if sti.startswith(rot + os.sep) and p_sti == sti \
            and re.fullmatch(r'\d+/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.tmp',
                             os.path.relpath(sti, rot)):
        return sti, None
    if rot != lagra and p_sti.startswith(lagra + os.sep):
        return None, ('Mediemappa %s er ikke lenger sin egen kanoniske sti (den fører til %s), så tjeneren '
                      'tar ikke imot filer i den. Mappa må lagres på nytt.' % (r['mappe'], os.path.dirname(rot)))
return None, 'Filnamnet ligg ikkje i mediemappa til databasen: %s' % p_sti
$py$;

-- The checked, absolute form of a path the media server handed out; raises for anything else.
create function oxa_felles.mediefil_sti(p_sti text) returns text
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  r record;
begin
  r := oxa_felles.prov_mediefil_sti(p_sti);
  if r.feil is not null then
    raise exception '%', r.feil using errcode = '42501';
  end if;
  return r.sti;
end $$;

-- An upload waits in a table of its session's own until a registration takes it into the
-- database. The table lives as long as the session, and its rows as long as their transaction: a
-- session that ends, a client that dies, or a transaction that rolls back between the upload and
-- its registration takes the upload with it, so the media folders never keep a file nobody will
-- register. The table belongs to the owner of these routines (they run as it), so that a session
-- that changes its roles between the two steps still finds its upload, and nobody reads it but
-- through them.
create function oxa_felles.opplasting_tabell() returns void
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
begin
  if to_regclass('pg_temp.oxa_opplasting') is null then
    create temporary table oxa_opplasting (sti text primary key, innhald bytea not null);
    -- Pictures come compressed already: trying to compress them again only costs time.
    alter table pg_temp.oxa_opplasting alter column innhald set storage external;
  end if;
end $$;

-- Keeps the bytes as the upload of that path; an upload already there is never overwritten.
create function oxa_felles.skriv_mediefil(p_sti text, p_innhald bytea) returns void
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_sti text := oxa_felles.mediefil_sti(p_sti);
begin
  perform oxa_felles.opplasting_tabell();
  if exists (select 1 from pg_temp.oxa_opplasting o where o.sti = v_sti) then
    raise exception 'Fila finst alt på tenaren: %', p_sti using errcode = '58P02';
  end if;
  insert into pg_temp.oxa_opplasting (sti, innhald) values (v_sti, coalesce(p_innhald, ''::bytea));
end $$;

-- The upload's bytes; the upload is gone, as its content now lives in the database.
create function oxa_felles.les_og_fjern_mediefil(p_sti text) returns bytea
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_sti     text := oxa_felles.mediefil_sti(p_sti);
  v_innhald bytea;
begin
  perform oxa_felles.opplasting_tabell();
  delete from pg_temp.oxa_opplasting o where o.sti = v_sti returning o.innhald into v_innhald;
  if not found then
    raise exception 'Fila finst ikkje på tenaren: %', p_sti using errcode = 'P0002';
  end if;
  return v_innhald;
end $$;

-- Removes the upload when it is there; true when it was.
create function oxa_felles.fjern_mediefil(p_sti text) returns boolean
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_sti text;
begin
  if to_regclass('pg_temp.oxa_opplasting') is null then
    return false;
  end if;
  begin
    v_sti := oxa_felles.mediefil_sti(p_sti);
  exception when others then
    return false;
  end;
  delete from pg_temp.oxa_opplasting o where o.sti = v_sti;
  return found;
end $$;

-- Pictures ---------------------------------------------------------------------------------------------

-- What the image library reads of a picture: type, size and format; nulls for a content it cannot
-- read.
create function oxa_felles.bilete_eigenskapar(p_innhald bytea, out mimetype varchar, out width integer,
                                              out height integer, out fileformat varchar)
language plpython3u immutable as $py$
import io
from PIL import Image
if p_innhald is None:
    return None, None, None, None
try:
    with Image.open(io.BytesIO(p_innhald)) as im:
        fmt = im.format or ''
        ff = {'JPEG': 'JFIF', 'PNG': 'PNGF', 'GIF': 'GIFF', 'BMP': 'BMPF', 'TIFF': 'TIFF'}.get(fmt, fmt)
        return Image.MIME.get(fmt) or 'application/octet-stream', im.width, im.height, ff
except Exception:
    return None, None, None, None
$py$;

-- A picture with its properties as the image library reads them (TIFF and the rest included); a
-- content the library cannot read keeps what the header tells (compat.ordimage_from). The header
-- is looked for in the first megabyte first, so that a large picture is not handed over whole.
create function oxa_felles.ordimage_med_eigenskapar(p_innhald bytea) returns compat.ordimage
language plpgsql immutable as $$
declare
  e record;
begin
  if p_innhald is null then
    return null;
  end if;
  e := oxa_felles.bilete_eigenskapar(substr(p_innhald, 1, 1048576));
  if e.mimetype is null and length(p_innhald) > 1048576 then
    e := oxa_felles.bilete_eigenskapar(p_innhald);
  end if;
  if e.mimetype is null then
    return compat.ordimage_from(p_innhald);
  end if;
  return row(p_innhald, e.mimetype, e.width, e.height, length(p_innhald), e.fileformat, '', '')::compat.ordimage;
end $$;

-- The picture's bytes after a list of processing commands, as the image type's process takes
-- them: "fileFormat=JFIF maxScale=128 128" and the like. Commands: fileFormat (JFIF, PNGF, GIFF,
-- BMPF, TIFF), scale, xScale, yScale, maxScale, fixedScale, rotate, contentFormat (8bitgray,
-- monochrome, 24bitrgb), compressionQuality (MAXCOMPRATIO, HIGHCOMP, MEDCOMP, LOWCOMP or 1-100).
create function oxa_felles.prosesser_bilde(p_innhald bytea, p_kommando text) returns bytea
language plpython3u immutable as $py$
import io, re
from PIL import Image
if p_innhald is None:
    return None
formats = {'JFIF': 'JPEG', 'JPEG': 'JPEG', 'PNGF': 'PNG', 'PNG': 'PNG', 'GIFF': 'GIF', 'GIF': 'GIF',
           'BMPF': 'BMP', 'BMP': 'BMP', 'TIFF': 'TIFF'}
quality = {'MAXCOMPRATIO': 30, 'HIGHCOMP': 50, 'MEDCOMP': 75, 'LOWCOMP': 92}
cmds = re.findall(r'(\w+)\s*=\s*([^=]*?)(?=\s+\w+\s*=|\s*$)', (p_kommando or '').strip())
if (p_kommando or '').strip() and not cmds:
    plpy.error('Kan ikkje lese kommandoen: %s' % p_kommando)
im = Image.open(io.BytesIO(p_innhald))
im.load()
fmt = im.format or 'PNG'
q = None
def nums(v, n):
    try:
        vals = [float(x) for x in v.split()]
    except ValueError:
        vals = []
    if len(vals) != n or any(x <= 0 for x in vals):
        plpy.error('Ugyldig verdi: %s' % v)
    return vals
for name, val in cmds:
    key, val = name.lower(), val.strip()
    if key == 'fileformat':
        if val.upper() not in formats:
            plpy.error('Ukjent filformat: %s' % val)
        fmt = formats[val.upper()]
    elif key == 'scale':
        f = nums(val, 1)[0]
        im = im.resize((max(1, round(im.width * f)), max(1, round(im.height * f))), Image.LANCZOS)
    elif key == 'xscale':
        im = im.resize((max(1, round(im.width * nums(val, 1)[0])), im.height), Image.LANCZOS)
    elif key == 'yscale':
        im = im.resize((im.width, max(1, round(im.height * nums(val, 1)[0]))), Image.LANCZOS)
    elif key == 'maxscale':
        w, h = nums(val, 2)
        f = min(w / im.width, h / im.height, 1.0)
        if f < 1.0:
            im = im.resize((max(1, round(im.width * f)), max(1, round(im.height * f))), Image.LANCZOS)
    elif key == 'fixedscale':
        w, h = nums(val, 2)
        im = im.resize((round(w), round(h)), Image.LANCZOS)
    elif key == 'rotate':
        im = im.rotate(-nums(val, 1)[0], expand=True)
    elif key == 'contentformat':
        modes = {'8BITGRAY': 'L', 'MONOCHROME': '1', '24BITRGB': 'RGB'}
        if val.upper() not in modes:
            plpy.error('Ukjent innhaldsformat: %s' % val)
        im = im.convert(modes[val.upper()])
    elif key == 'compressionquality':
        q = quality.get(val.upper())
        if q is None:
            q = int(nums(val, 1)[0])
    else:
        plpy.error('Ukjend kommando: %s' % name)
if fmt == 'JPEG' and im.mode not in ('RGB', 'L'):
    im = im.convert('RGB')
out = io.BytesIO()
if fmt == 'JPEG':
    im.save(out, fmt, quality=q or 85)
else:
    im.save(out, fmt)
return out.getvalue()
$py$;

-- The image type's process and processCopy: the picture processed, with its new properties.
create function compat.process(p_image compat.ordimage, p_kommando text) returns compat.ordimage
language sql immutable as $$
  select oxa_felles.ordimage_med_eigenskapar(oxa_felles.prosesser_bilde(p_image.content, p_kommando))
$$;
-- The image type's setProperties: the properties read again from the content.
create function compat.setproperties(p_image compat.ordimage) returns compat.ordimage
language sql immutable as $$ select oxa_felles.ordimage_med_eigenskapar(p_image.content) $$;

revoke all on function oxa_felles.kanonisk_sti(text), oxa_felles.kanonisk_mediemappe(),
  oxa_felles.prov_mediefil_sti(text), oxa_felles.mediefil_sti(text), oxa_felles.opplasting_tabell(), oxa_felles.skriv_mediefil(text, bytea),
  oxa_felles.les_og_fjern_mediefil(text), oxa_felles.fjern_mediefil(text) from public;

-- The folders. The demo keeps its media below the cluster's data folder, which the server may
-- write to; a site names its own folders here.
insert into oxa_felles.media_format (format_id, navn, mappe)
select v.id, v.navn, current_setting('data_directory') || '/oxa_media/' || v.navn
  from (values (1, 'orig'), (2, 'raw')) v(id, navn);
