-- Pictures for HTML pages, in pieces: retrievelob finds the picture of a picture column of one
-- row, converts it to the type and size asked for and keeps it in the session; readlob then
-- answers it 10000 bytes at a time (an empty piece at the end).
--
--   select oxa_lobconvert.retrievelob(:tabell, :kolonne, :nokkel, :datatype, :mimein, :mimeout, :w, :h)
--          as buffersize
--   select oxa_lobconvert.readlob() as buffer          -- again until a piece is shorter than 10000
--
-- The picture is named by its table (schema.table), its column and the row's key value; the table
-- must have a single-column primary key. datatype says how the column keeps the picture: 'ordimage'
-- (or empty) a picture column, 'blob' a column of plain bytes. mimein, when given, is the type the
-- caller says the picture is stored as: a stored picture of another type is refused rather than
-- shown as something it is not. The row is read with the caller's own rights.
reset role;

-- The session's picture, kept between the calls.
create function oxa_felles.lob_behald(p_innhald bytea, p_mimein text, p_mimeout text, p_w integer, p_h integer)
returns integer language plpython3u volatile as $py$
import io
data = p_innhald or b''
w, h = max(p_w or 0, 0), max(p_h or 0, 0)
mime = (p_mimeout or 'image/jpeg').lower()
mimein = (p_mimein or '').lower()
if data:
    from PIL import Image
    Image.init()
    try:
        im = Image.open(io.BytesIO(data))
    except Exception:
        im = None
    stored = (Image.MIME.get(im.format or '') or '').lower() if im is not None else ''
    if mimein and stored and stored != mimein:
        plpy.error('Biletet er lagra som %s, ikkje som %s' % (stored, p_mimein))
    if im is not None and ((Image.MIME.get(im.format or '') or '').lower() != mime or w or h):
        fmt = {v.lower(): k for k, v in Image.MIME.items()}.get(mime)
        if fmt is None:
            plpy.error('Ukjend bilettype: %s' % p_mimeout)
        im.load()
        if w or h:
            fw = w / im.width if w else None
            fh = h / im.height if h else None
            f = min(x for x in (fw, fh) if x is not None)
            im = im.resize((max(1, round(im.width * f)), max(1, round(im.height * f))), Image.LANCZOS)
        if fmt == 'JPEG' and im.mode not in ('RGB', 'L'):
            # JPEG has no transparency: transparent parts go on white, as the page behind them,
            # not on the black that dropping the alpha channel leaves.
            if im.mode in ('RGBA', 'LA', 'PA') or 'transparency' in im.info:
                rgba = im.convert('RGBA')
                im = Image.new('RGB', rgba.size, (255, 255, 255))
                im.paste(rgba, mask=rgba.getchannel('A'))
            else:
                im = im.convert('RGB')
        out = io.BytesIO()
        im.save(out, fmt)
        data = out.getvalue()
GD['oxa_lob'] = data
GD['oxa_lob_pos'] = 0
return len(data)
$py$;

create function oxa_felles.lob_neste(p_storleik integer) returns bytea
language plpython3u volatile as $py$
data = GD.get('oxa_lob', b'')
pos = GD.get('oxa_lob_pos', 0)
piece = data[pos:pos + p_storleik]
GD['oxa_lob_pos'] = pos + len(piece)
return piece
$py$;
grant execute on function oxa_felles.lob_behald(bytea, text, text, integer, integer), oxa_felles.lob_neste(integer) to public;

set role oxa_eigar;
create schema oxa_lobconvert;
grant usage on schema oxa_lobconvert to public;

create function oxa_lobconvert.retrievelob(p_tabell text, p_kolonne text, p_nokkel text, p_datatype text,
                                           p_mimein text, p_mimeout text, p_w integer, p_h integer)
returns integer language plpgsql volatile as $$
declare
  v_rel       regclass;
  v_kolonne   name;
  v_nokkel    name;
  v_type      text;
  v_innhald   bytea;
  v_datatype  text := coalesce(nullif(lower(p_datatype), ''), 'ordimage');
  v_kolonnetype regtype;
begin
  v_kolonnetype := case v_datatype when 'ordimage' then 'compat.ordimage'::regtype
                                   when 'blob' then 'bytea'::regtype end;
  if v_kolonnetype is null then
    raise exception 'Ukjend datatype for bilete: %', p_datatype using errcode = '22023';
  end if;
  -- to_regclass reads a name, never SQL; a name that does not parse or names nothing is refused
  begin
    v_rel := to_regclass(lower(p_tabell));
  exception when others then
    v_rel := null;
  end;
  if v_rel is null then
    raise exception 'Ukjend tabell: %', p_tabell using errcode = '42P01';
  end if;
  select a.attname into v_kolonne from pg_attribute a
   where a.attrelid = v_rel and a.attname = lower(p_kolonne) and a.attnum > 0 and not a.attisdropped
     and a.atttypid = v_kolonnetype;
  if v_kolonne is null then
    raise exception 'Ingen bilete-kolonne % av typen % i %', p_kolonne, v_datatype, p_tabell using errcode = '42703';
  end if;
  select a.attname, format_type(a.atttypid, a.atttypmod) into v_nokkel, v_type
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
   where i.indrelid = v_rel and i.indisprimary and i.indnkeyatts = 1;
  if v_nokkel is null then
    raise exception 'Tabellen % har ingen enkel primærnøkkel', p_tabell using errcode = '42P10';
  end if;
  -- The picture's bytes wherever they lie: in the database or in the file its source names.
  execute format(case v_datatype when 'blob' then 'select t.%I from %s t where t.%I = cast($1 as %s)'
                                 else 'select compat.getbfile(t.%I) from %s t where t.%I = cast($1 as %s)' end,
                 v_kolonne, v_rel, v_nokkel, v_type)
    into v_innhald using p_nokkel;
  return oxa_felles.lob_behald(v_innhald, p_mimein, p_mimeout, p_w, p_h);
end $$;

create function oxa_lobconvert.readlob() returns bytea
language sql volatile as $$ select oxa_felles.lob_neste(10000) $$;

grant execute on all functions in schema oxa_lobconvert to public;
