-- Media of the demo: the collection roles may register pictures, and the first photo cards have
-- pictures of their own, drawn here (a landscape with the card's number), so that
-- their pages and viewers have something to show.
reset role;
grant select, insert, update, delete on oxa_felles.media_fil, oxa_felles.media_kjelde,
  oxa_felles.mediagruppe_enhet, oxa_felles.mediagruppe_eksterntobjekt to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant usage on sequence oxa_felles.mediafil_seq, oxa_felles.mediagruppe_enhet_seq
  to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant execute on function oxa_felles.mediefil_sti(text), oxa_felles.skriv_mediefil(text, bytea),
  oxa_felles.les_og_fjern_mediefil(text), oxa_felles.fjern_mediefil(text) to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;

do language plpython3u $py$
import io, math
from PIL import Image, ImageDraw

def picture(n, w=640, h=427):
    im = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / h
        d.line([(0, y), (w, y)], fill=(int(120 + 100 * t), int(160 + 60 * t), int(210 - 40 * t)))
    hills = [(x, int(h * 0.55 + 40 * math.sin((x + 37 * n) / 70.0) + 25 * math.sin((x + 11 * n) / 23.0)))
             for x in range(0, w + 1, 8)]
    d.polygon(hills + [(w, h), (0, h)], fill=(60 + 9 * n % 50, 110, 60))
    d.ellipse([w - 150, 40, w - 80, 110], fill=(250, 230, 150))
    d.rectangle([30, h - 70, 230, h - 25], fill=(255, 255, 255))
    d.text((42, h - 58), 'Fotokort %d' % n, fill=(0, 0, 0))
    out = io.BytesIO()
    im.save(out, 'JPEG', quality=85)
    return out.getvalue()

ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, registrert_av)
                      values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, 'REGISTRATOR')""",
                   ["integer", "bigint", "bytea", "text"])
for n in range(1, 13):
    plpy.execute(ins, [105, n, picture(n), 'C:\\Bilete\\fotokort_%d.jpg' % n])
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil""")
$py$;
