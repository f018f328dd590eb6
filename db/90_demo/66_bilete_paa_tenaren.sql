-- Two photographs kept as files on the server rather than in the database, as a site with an older
-- picture store has them: the pictures of the photo collection's cards 13 and 14 (drawn here, an
-- evening landscape with the card's number), their stamps too, each a file below the media folder
-- "orig" that the picture's source names. The photo archive's cards of the same numbers show them.
reset role;

do language plpython3u $py$
import io, math
from PIL import Image, ImageDraw

def picture(n, w=640, h=427):
    im = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / h
        d.line([(0, y), (w, y)], fill=(int(230 - 60 * t), int(140 + 40 * t), int(90 + 60 * t)))
    hills = [(x, int(h * 0.6 + 35 * math.sin((x + 29 * n) / 60.0) + 20 * math.sin((x + 7 * n) / 19.0)))
             for x in range(0, w + 1, 8)]
    d.polygon(hills + [(w, h), (0, h)], fill=(70, 60 + 5 * n, 90))
    d.ellipse([90, 70, 170, 150], fill=(255, 210, 120))
    d.rectangle([30, h - 70, 330, h - 25], fill=(255, 255, 255))
    d.text((42, h - 58), 'Fotokort %d, fil på tenaren' % n, fill=(0, 0, 0))
    out = io.BytesIO()
    im.save(out, 'JPEG', quality=85)
    return out.getvalue()

db = plpy.execute("select current_database() as d")[0]['d']
skriv = plpy.prepare("select oxa_felles.skriv_kjeldefil('orig', $1, $2)", ["text", "bytea"])
ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, prosess_string, registrert_av)
                      values (105, $1, 1, oxa_felles.ordimage_fra_kjeldefil('orig', $2), $3,
                              '<IMAGE type="Digital_Foto"></IMAGE>', 'REGISTRATOR')
                      returning mediafil_id""", ["bigint", "text", "text"])
enhet = plpy.prepare("select media_server.mediagruppe_enhet(105, $1) as id", ["bigint"])
fikk = plpy.prepare("select media_server.kort_fikk_bilde($1, 105, $2, null, $3, $4)",
                    ["integer", "bigint", "integer", "bytea"])
frimerke = plpy.prepare("select compat.getcontent(frimerkebilde) as b from oxa_felles.mediagruppe_enhet "
                        "where mediagruppe_enhet_id = $1", ["integer"])
som_fil = plpy.prepare("""update oxa_felles.mediagruppe_enhet e
                             set frimerkebilde = oxa_felles.ordimage_fra_kjeldefil('orig', $2),
                                 tittel = $3
                           where e.mediagruppe_enhet_id = $1""", ["integer", "text", "text"])
ikon = plpy.prepare("update oxa_felles.media_fil set icon_representation = oxa_felles.ordimage_fra_kjeldefil('orig', $2) "
                    "where mediafil_id = $1", ["integer", "text"])
vis = plpy.prepare("select media_server.vis_paa_objekt($1, 4001, $2, 1)", ["integer", "bigint"])
for n in (13, 14):
    bilde = picture(n)
    namn = '%s/kjelder/fotokort_%d.jpg' % (db, n)
    plpy.execute(skriv, [namn, bilde])
    fil = plpy.execute(ins, [n, namn, 'C:\\Bilete\\fotokort_%d.jpg' % n])[0]['mediafil_id']
    e = plpy.execute(enhet, [n])[0]['id']
    # Versions, stamps and the card's own photograph as an upload gets them; then the stamp, too,
    # moves to a file.
    plpy.execute(fikk, [e, n, fil, bilde])
    stamp = plpy.execute(frimerke, [e])[0]['b']
    stamp_namn = '%s/kjelder/fotokort_%d_frimerke.jpg' % (db, n)
    plpy.execute(skriv, [stamp_namn, stamp])
    plpy.execute(som_fil, [e, stamp_namn, 'Fotokort %d (fil på tenaren)' % n])
    plpy.execute(ikon, [fil, stamp_namn])
    plpy.execute(vis, [e, n])
$py$;
