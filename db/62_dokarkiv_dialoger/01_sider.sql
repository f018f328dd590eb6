-- The pages of a document as they are saved or printed together: which stored version of each
-- page (the scan, its display copy, a black-and-white copy) by a version filter, in page order.
set role oxa_eigar;

-- The version of a page that is shown and printed by default. A page none of whose files is
-- marked shows its first file, the scan.
alter table dokarkiv.dokument_side
  add column if not exists fremvisning varchar(1) not null default '0' check (fremvisning in ('0', '1'));

-- The pages with their default copy, by the one rule the folder tree, the document viewer and the
-- save and print of all pages follow: the file of the page marked for display, else the page's
-- first file (the scan).
-- (Asked of each page's own files, so that a query for some pages reads only theirs.)
create view dokarkiv.v_dokument_side as
  select s.*,
         not exists (select 1 from dokarkiv.dokument_side o
                      where o.doknr = s.doknr and o.sidenummer = s.sidenummer
                        and (o.fremvisning > s.fremvisning
                             or (o.fremvisning = s.fremvisning and o.mediafil_id < s.mediafil_id))) as er_fremvisning
    from dokarkiv.dokument_side s;
grant select on dokarkiv.v_dokument_side to public;

reset role;
-- What the image library reads of a picture's pixels: MONOCHROME for one bit a pixel, 8BITGRAY,
-- 8BITLUTRGB (a palette), 24BITRGB, 32BITRGBA, or null for a content it cannot read.
create function dokarkiv.bilde_innholdsformat(p_innhald bytea) returns varchar
language plpython3u immutable as $py$
import io
from PIL import Image
if p_innhald is None:
    return None
try:
    with Image.open(io.BytesIO(p_innhald)) as im:
        return {'1': 'MONOCHROME', 'L': '8BITGRAY', 'P': '8BITLUTRGB', 'RGB': '24BITRGB',
                'RGBA': '32BITRGBA', 'CMYK': '32BITCMYK', 'I;16': '16BITGRAY'}.get(im.mode, im.mode)
except Exception:
    return None
$py$;
revoke execute on function dokarkiv.bilde_innholdsformat(bytea) from public;
grant execute on function dokarkiv.bilde_innholdsformat(bytea) to oxa_eigar;

set role oxa_eigar;
-- The stored versions of a document's pages by the version filter: 0 every version of every page
-- (within a page by format), 1 the display version of each page, 2 only the black-and-white
-- versions. bildeid is the media file of the version. Another filter raises "Ukjent
-- versjonsfilter". The document and the table are values, never SQL.
create function dokarkiv.dokument_sider(p_tabell_id integer, p_doknr integer, p_filter integer,
                                        p_stigende boolean default true)
returns table (bildeid integer, sidenr integer, format text, innholdsformat varchar)
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
begin
  if p_filter is null or p_filter not in (0, 1, 2) then
    raise exception 'Ukjent versjonsfilter' using errcode = '22023';
  end if;
  return query
  with filer as (
    select f.mediafil_id, s.sidenummer, s.er_fremvisning, coalesce(f.bilde_filformat, '') as filformat,
           case when p_filter = 2 then dokarkiv.bilde_innholdsformat((f.bilde).content) end as innhold
      from oxa_felles.media_fil f
      join dokarkiv.v_dokument_side s on s.mediafil_id = f.mediafil_id
     where f.mediakort_tabell_id = p_tabell_id and f.mediakort_id = p_doknr and s.doknr = p_doknr)
  select v.mediafil_id, v.sidenummer, v.filformat::text, v.innhold
    from filer v
   where case p_filter when 0 then true
                       when 1 then v.er_fremvisning
                       else upper(coalesce(v.innhold, '')) like 'MONOCHROME%' end
   order by case when p_stigende then v.sidenummer else -v.sidenummer end, v.filformat, v.mediafil_id;
end $$;
-- Who may read the archive may list its pages.
revoke execute on function dokarkiv.dokument_sider(integer, integer, integer, boolean) from public;
