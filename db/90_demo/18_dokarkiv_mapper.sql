-- More of the archive's folders in the demo: a county with municipalities of its own and one more
-- municipality in an old county, farms whose names are written in every letter case (the tree
-- shows them in proper case), two more projects, and in their folders documents with scanned
-- pages, a page scanned twice (a black-and-white copy beside the grey one), a page file that has
-- not had its number yet, and documents whose pages have not been scanned at all.
set role oxa_eigar;

insert into dokarkiv.fylke (nr, navn) values (18, 'Nordland');
insert into dokarkiv.kommune (id, navn, id_fylke) values (1804, 'Bodø', 18), (1860, 'Vestvågøy', 18), (1106, 'Haugesund', 11);
insert into dokarkiv.admsted1 (id_sted, gnavn, gnr, bruksnr, bruksnavn, festenr, id_kommune, kommunenavn, id_fylke)
select 200 + n, g, gnr, 1, g, null, k.id, k.navn, k.id_fylke
  from (values (1, 'STORE BORG', 12, 1860), (2, 'lille borg', 7, 1860), (3, 'Kvalnes nordre', 41, 1860),
               (4, 'SALTSTRAUMEN', 3, 1804), (5, 'skeie', 25, 1106)) v(n, g, gnr, kid)
  join dokarkiv.kommune k on k.id = v.kid;
insert into dokarkiv.mappe (id, navn, id_admsted1)
select id_sted - 160, 'Gardsmappe ' || initcap(gnavn), id_sted from dokarkiv.admsted1 where id_sted between 201 and 205;
insert into dokarkiv.mappe (id, navn) values (46, 'Prosjekt Nordlandsbåten'), (47, 'Prosjekt Fiskeværet');
insert into dokarkiv.prosjekt (id, navn, mappe_id) values (3, 'Nordlandsbåten', 46), (4, 'Fiskeværet', 47);

-- Sixteen documents, two in each new folder (41..47 but 44 has four); the first eight have pages.
insert into dokarkiv.fysisk_dokument (doknr, id_mappe, antallsider, id_scanningsperson, registrert, scanningsdato,
                                      tilgangssatus, id_oppbevaringssted)
select 2000 + n, (array[41, 41, 42, 42, 43, 44, 44, 46, 46, 47, 47, 45, 45, 43, 44, 44])[n + 1], null, 1, '1',
       date '2006-05-01' + n, 0, 1
  from generate_series(0, 15) n;
insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, dato, id_dokumenttype, id_registreringssignatur,
                                      registreringsdato, merknad, usikker, er_vedlegg, er_kopi, tittel)
select doknr - 1800, doknr, date '1900-01-01' + (doknr - 2000) * 97, 1 + doknr % 4, 2, date '2006-06-01',
       'Registrert frå skanning ' || doknr, '0', '0', '0', 'Dokument nr. ' || doknr
  from dokarkiv.fysisk_dokument where doknr between 2000 and 2015;

reset role;
do language plpython3u $py$
import io
from PIL import Image, ImageDraw

def page(doknr, nr, mode):
    im = Image.new('L', (420, 594), 248)
    d = ImageDraw.Draw(im)
    d.rectangle([20, 20, 399, 573], outline=30, width=3)
    d.text((40, 40), 'Dokument %d' % doknr, fill=0)
    d.text((40, 60), 'Side %d' % nr, fill=0)
    for i in range(16):
        y = 110 + 26 * i
        d.line([(40, y), (380 - (i * 29 + nr * 17) % 110, y)], fill=50 + (i * 11) % 120, width=2)
    if mode == '1':
        return im.point(lambda v: 255 if v > 150 else 0).convert('1')
    return im

def tiff(im):
    out = io.BytesIO()
    im.save(out, 'TIFF')
    return out.getvalue()

tabell = plpy.execute("select dokarkiv.dokument_tabell_id() as t")[0]['t']
ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, prosess_string, registrert_av)
                      values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, $5, 'REGISTRATOR')
                      returning mediafil_id""", ["integer", "bigint", "bytea", "text", "text"])
side = plpy.prepare("insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer) values ($1, $2, $3)",
                    ["integer", "integer", "integer"])
prosess = ' <IMAGE type="Digital_kopi" rec_process="1" er_digital_master="1" subpath="orig" default="1" hardware="" settings="" software=""></IMAGE>'
for i in range(8):
    doknr = 2000 + i
    mode = '1' if i % 2 == 0 else 'L'
    pages = 1 + i % 3
    for nr in range(1, pages + 1):
        r = plpy.execute(ins, [tabell, doknr, tiff(page(doknr, nr, mode)), '%d.tif' % doknr, prosess])
        plpy.execute(side, [r[0]['mediafil_id'], doknr, nr])
    plpy.execute("update dokarkiv.fysisk_dokument set antallsider = %d where doknr = %d" % (pages, doknr))
# Page 1 of 2001 also in black and white: two copies of one page.
r = plpy.execute(ins, [tabell, 2001, tiff(page(2001, 1, '1')), '2001.tif', prosess])
plpy.execute(side, [r[0]['mediafil_id'], 2001, 1])
# A page file of 2002 that has not had its number yet.
plpy.execute(ins, [tabell, 2002, tiff(page(2002, 9, 'L')), '2002.tif', prosess])
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil where mediakort_tabell_id = %d
                on conflict do nothing""" % tabell)
$py$;
