-- The image type's source: a picture kept outside the database lies in a file on the server. Its
-- source location names the media format whose folder holds the file (oxa_felles.media_format, as
-- Oracle names a directory object), its source name the file's path below that folder. Such a
-- picture holds no content of its own (an empty one, so that it is still a picture); getbfile
-- reads the file, and answers the content of a picture kept in the database, as the clients read
-- every picture through it. Only files below the media folders are read.
reset role;

-- The bytes of the file a picture's source names, or why they cannot be read (and its code).
create function oxa_felles.kjeldefil(p_lokasjon text, p_namn text, out innhald bytea, out feil text,
                                     out kode text)
language plpython3u stable as $py$
import os
plan = plpy.prepare("select mappe from oxa_felles.media_format where upper(navn) = upper($1)", ["text"])
rows = plpy.execute(plan, [p_lokasjon])
if not rows:
    return None, 'Bildefila %s ligger i en mediemappe tjeneren ikke kjenner: %s' % (p_namn, p_lokasjon), '58P01'
rot = os.path.realpath(rows[0]['mappe'])
sti = os.path.realpath(os.path.join(rot, p_namn or ''))
if not p_namn or os.path.isabs(p_namn) or not sti.startswith(rot + os.sep):
    return None, 'Bildefila %s ligger ikke i mediemappa %s' % (p_namn, p_lokasjon), '42501'
try:
    with open(sti, 'rb') as f:
        return f.read(), None, None
except FileNotFoundError:
    return None, 'Bildefila %s finnes ikke på tjeneren (mediemappa %s)' % (p_namn, p_lokasjon), '58P01'
except OSError as e:
    return None, 'Bildefila %s kan ikke leses på tjeneren: %s' % (p_namn, e.strerror), '58030'
$py$;
revoke execute on function oxa_felles.kjeldefil(text, text) from public;

-- The bytes of the file a picture's source names; raises, in words the user reads, when there is
-- no such file or it lies outside its folder.
create function oxa_felles.les_kjeldefil(p_lokasjon text, p_namn text) returns bytea
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  r record;
begin
  r := oxa_felles.kjeldefil(p_lokasjon, p_namn);
  if r.feil is not null then
    raise exception '%', r.feil using errcode = r.kode;
  end if;
  return r.innhald;
end $$;
grant execute on function oxa_felles.les_kjeldefil(text, text) to public;

-- Writes a picture's file below a media folder, for a site (or the demo) that keeps pictures on the
-- server; the folders on the way are made. Only the superuser calls it.
create function oxa_felles.skriv_kjeldefil(p_lokasjon text, p_namn text, p_innhald bytea) returns void
language plpython3u volatile as $py$
import os
plan = plpy.prepare("select mappe from oxa_felles.media_format where upper(navn) = upper($1)", ["text"])
rows = plpy.execute(plan, [p_lokasjon])
if not rows:
    plpy.error('Mediemappa %s finnes ikke' % p_lokasjon, sqlstate='58P01')
rot = os.path.realpath(rows[0]['mappe'])
sti = os.path.realpath(os.path.join(rot, p_namn or ''))
if not p_namn or os.path.isabs(p_namn) or not sti.startswith(rot + os.sep):
    plpy.error('Bildefila %s ligger ikke i mediemappa %s' % (p_namn, p_lokasjon), sqlstate='42501')
os.makedirs(os.path.dirname(sti), exist_ok=True)
with open(sti, 'wb') as f:
    f.write(p_innhald)
$py$;
revoke execute on function oxa_felles.skriv_kjeldefil(text, text, bytea) from public;

create function compat.getsourcename(p_image compat.ordimage) returns varchar
language sql immutable as $$ select nullif(p_image.srcname, '')::varchar $$;
create function compat.getsourcelocation(p_image compat.ordimage) returns varchar
language sql immutable as $$ select nullif(p_image.srclocation, '')::varchar $$;
-- A plain expression, so that a list of pictures kept in the database reads them without a call
-- per row.
create function compat.getbfile(p_image compat.ordimage) returns bytea
language sql stable as $$
  select case when coalesce(p_image.srcname, '') = '' then p_image.content
              else oxa_felles.les_kjeldefil(p_image.srclocation, p_image.srcname) end
$$;

-- The picture a list shows in a row (a stamp, a picture column of a search): as getbfile, but null
-- when the file cannot be read, so that one missing or unreadable file empties its own cell instead
-- of failing the whole list. Where one picture is opened, getbfile says why it cannot be.
create function oxa_felles.les_kjeldefil_for_liste(p_lokasjon text, p_namn text) returns bytea
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
begin
  return (oxa_felles.kjeldefil(p_lokasjon, p_namn)).innhald;
end $$;
grant execute on function oxa_felles.les_kjeldefil_for_liste(text, text) to public;

create function oxa_felles.listebilde(p_image compat.ordimage) returns bytea
language sql stable as $$
  select case when coalesce(p_image.srcname, '') = '' then p_image.content
              else oxa_felles.les_kjeldefil_for_liste(p_image.srclocation, p_image.srcname) end
$$;
grant execute on function oxa_felles.listebilde(compat.ordimage) to public;

-- A picture kept in the file its source names, with the properties read from that file.
create function oxa_felles.ordimage_fra_kjeldefil(p_lokasjon text, p_namn text) returns compat.ordimage
language plpgsql stable as $$
declare
  v_bilde compat.ordimage := oxa_felles.ordimage_med_eigenskapar(oxa_felles.les_kjeldefil(p_lokasjon, p_namn));
begin
  v_bilde.content := ''::bytea;
  v_bilde.srclocation := p_lokasjon;
  v_bilde.srcname := p_namn;
  return v_bilde;
end $$;
grant execute on function oxa_felles.ordimage_fra_kjeldefil(text, text) to public;
