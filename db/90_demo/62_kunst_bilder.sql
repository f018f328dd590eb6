-- Photographs of the art collections' first works, drawn here (a framed picture in the colours of
-- its collection with the work's number), each a media-group unit linked to its work and shown
-- as the work's thumbnail.
reset role;

do language plpython3u $py$
import io
from PIL import Image, ImageDraw

def picture(label, main, n, fmt):
    w, h = 560, 420
    im = Image.new('RGB', (w, h), (90, 60, 30))
    d = ImageDraw.Draw(im)
    d.rectangle([24, 24, w - 24, h - 24], fill=main)
    for i in range(6):
        d.ellipse([60 + 70 * i, 120 + (n * 17 + i * 29) % 120, 120 + 70 * i, 180 + (n * 17 + i * 29) % 120],
                  fill=tuple((c + 40 * i) % 256 for c in main[::-1]))
    d.rectangle([40, h - 80, 320, h - 40], fill=(255, 255, 255))
    d.text((52, h - 68), '%s %d' % (label, n), fill=(0, 0, 0))
    out = io.BytesIO()
    im.save(out, fmt)
    return out.getvalue()

ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, registrert_av)
                      values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, 'REGISTRATOR')""",
                   ["integer", "bigint", "bytea", "text"])
for table, label, main, fmt, ext in [(3001, 'Kunstverk', (170, 60, 50), 'JPEG', 'jpg'),
                                     (3101, 'Historisk verk', (60, 110, 160), 'PNG', 'png'),
                                     (3201, 'Verkskort', (90, 140, 70), 'TIFF', 'tif')]:
    for n in range(1, 9):
        plpy.execute(ins, [table, n, picture(label, main, n, fmt), 'C:\\Bilete\\kunst_%d_%d.%s' % (table, n, ext)])
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil
                 where mediakort_tabell_id in (3001, 3101, 3201)""")
plpy.execute("""insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, er_default)
                select mediagruppe_enhet_id, mediakort_tabell_id, mediakort_id, '1' from oxa_felles.mediagruppe_enhet
                 where mediakort_tabell_id in (3001, 3101, 3201)""")
for schema, table, tid in [('kunstsamling', 'verk', 3001), ('histkunstsku', 'verk', 3101),
                           ('oxa_hist_kunst', 'verk_ny', 3201)]:
    plpy.execute("""update %s.%s v set mediagruppe_enhets_id = e.mediagruppe_enhet_id
                      from oxa_felles.mediagruppe_enhet e
                     where e.mediakort_tabell_id = %d and e.mediakort_id = v.verksident""" % (schema, table, tid))
$py$;

-- The units as the collections' schemas show them, with the work's title and a stamp picture of
-- the photograph, for the thumbnail.
select oxa_felles.lag_felles_mediagruppe_enhet(s, 'oxa_kunst')
  from unnest(array['kunstsamling', 'histkunstsku', 'oxa_hist_kunst']) s;
grant select on kunstsamling.felles__mediagruppe_enhet, histkunstsku.felles__mediagruppe_enhet,
  oxa_hist_kunst.felles__mediagruppe_enhet to oxa_bruker, oxa_admin;
update oxa_felles.mediagruppe_enhet e
   set tittel = coalesce((select k.tittel from kunstsamling.verk_klassifikasjon k
                           where e.mediakort_tabell_id = 3001 and k.verksident = e.mediakort_id),
                         (select k.tittel from histkunstsku.verk_klassifikasjon k
                           where e.mediakort_tabell_id = 3101 and k.verksident = e.mediakort_id),
                         (select k.tittel from oxa_hist_kunst.verk_klassifikasjon k
                           where e.mediakort_tabell_id = 3201 and k.verksident = e.mediakort_id)),
       frimerkebilde = (select compat.process(f.bilde, 'maxScale=120 120 fileFormat=JFIF')
                          from oxa_felles.media_fil f
                         where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id
                         order by f.mediafil_id limit 1)
 where e.mediakort_tabell_id in (3001, 3101, 3201);
