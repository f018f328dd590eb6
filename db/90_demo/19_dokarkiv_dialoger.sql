-- The archive's dialogs and its save and print of all pages in the demo: a document of fifty
-- scanned pages, one of twelve pages kept in three versions each (the grey scan, a JPEG display
-- copy and a black-and-white copy), one without pages, places and persons to pick, a second case
-- on a document, and the archive's two operations on its document table.
set role oxa_eigar;

grant execute on function dokarkiv.dokument_sider(integer, integer, integer, boolean) to oxa_arkiv;

-- Places of the farm register, two of them in a municipality without a county's folder, one with a
-- quote in its name.
insert into dokarkiv.kommune (id, navn, id_fylke) values (1130, 'Strand', 11);
insert into dokarkiv.admsted1 (id_sted, gnavn, gnr, bruksnr, bruksnavn, festenr, id_kommune, kommunenavn, id_fylke)
select 5300 + n, g, gnr, bnr, bn, fnr, k.id, k.navn, k.id_fylke
  from (values (1, 'Austre Vik', 12, 1, 'Austre Vik', null, 1103), (2, 'Vestre Vik', 12, 2, 'Vestre Vik', null, 1103),
               (3, 'Hundvåg', 40, 7, 'Nordre Hundvåg', 2, 1103), (4, 'Ola''s plass', 41, 1, null, null, 1103),
               (5, 'Jørpeland', 3, 4, 'Jørpeland gard', null, 1130), (6, 'Tau', 8, 1, 'Tau nedre', null, 1130)) v(n, g, gnr, bnr, bn, fnr, kid)
  join dokarkiv.kommune k on k.id = v.kid;

insert into dokarkiv.juridisk_person (id, navn, adresse, stilling, er_institutt) values
  (5301, 'Ingrid Austrevik', 'Austre Vik, Stavanger', 'lærarinne', '0'),
  (5302, 'Strand kommune', 'Jørpeland', null, '1'),
  (5303, 'Per Hundvåg', null, null, null);

-- Three documents in the first farm folder (Nedre Vik, Stavanger).
insert into dokarkiv.fysisk_dokument (doknr, id_mappe, antallsider, id_scanningsperson, registrert, scanningsdato,
                                      tilgangssatus, id_oppbevaringssted) values
  (53050, 1, 50, 1, '1', date '2006-05-02', 0, 1),
  (53012, 1, 12, 1, '1', date '2006-05-03', 0, 1),
  (53000, 1, null, 1, '0', null, 0, 2);
insert into dokarkiv.hendelse (id, beskrivelse) values (5301, 'Kjøp av båtnaust');
insert into dokarkiv.sak (id, id_hendelse) values (5301, 5301), (5302, null);
insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, dato, id_dokumenttype, id_registreringssignatur,
                                      registreringsdato, merknad, usikker, er_vedlegg, er_kopi, tittel) values
  (53050, 53050, date '1912-06-01', 3, 2, date '2006-06-01', 'Kontrakt med kart', '0', '0', '0', 'Naustkontrakt'),
  (53012, 53012, date '1912-07-14', 1, 2, date '2006-06-01', 'Brev om naustet', '0', '0', '0', 'Brev om naust'),
  (53000, 53000, date '1913-01-02', 1, 2, date '2006-06-02', 'Ikkje skanna', '0', '0', '0', 'Brev utan sider');
-- The document of fifty pages and the one without pages share case 5301; the twelve-page one
-- refers to both 5301 and 5302 (a case without an event).
insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id) values
  (53050, 53050, 5301, 5301), (53012, 53012, 5301, 5301), (53013, 53012, 5302, null), (53000, 53000, 5301, 5301);
insert into dokarkiv.avsender (logisk_dokument, juridisk_person_id) values (53050, 5301), (53012, 5301), (53000, 5302);

insert into oxa_metadata.skjema__operasjon
  (tabell_id, navn, tittel, rad_mot_rad, rad_mot_tabell, operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk) values
  (501, 'Topark_VisDokumenterForSammeSak', 'Vis dokumenter for samme sak', 'NO', 'NO', 'YES', 'NO', 'NO'),
  (501, 'Topark_TellFysiskeDokumenterOgSider', 'Tell fysiske dokumenter og sider', 'NO', 'NO', 'YES', 'YES', 'NO');

-- The pages, drawn here: each carries its document and page number and a band whose place on
-- the page tells the page, so that a page out of order shows.
reset role;
do language plpython3u $py$
import io
from PIL import Image, ImageDraw

def page(doknr, nr, size=(400, 560)):
    im = Image.new('L', size, 245)
    d = ImageDraw.Draw(im)
    d.rectangle([10, 10, size[0] - 11, size[1] - 11], outline=30, width=3)
    d.text((30, 30), 'Dokument %d' % doknr, fill=0)
    d.text((30, 50), 'Side %d' % nr, fill=0)
    y = 90 + (nr * 37) % (size[1] - 140)
    d.rectangle([30, y, size[0] - 31, y + 18], fill=20 + (nr * 11) % 90)
    for i in range(14):
        yy = 130 + 28 * i
        d.line([(30, yy), (size[0] - 40 - (i * 29 + nr * 17) % 140, yy)], fill=70 + (i * 13) % 110, width=2)
    return im

def tiff(im):
    out = io.BytesIO()
    im.save(out, 'TIFF')
    return out.getvalue()

def jpeg(im):
    out = io.BytesIO()
    im.save(out, 'JPEG', quality=85)
    return out.getvalue()

tabell = plpy.execute("select dokarkiv.dokument_tabell_id() as t")[0]['t']
ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, prosess_string, registrert_av)
                      values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, null, 'REGISTRATOR')
                      returning mediafil_id""", ["integer", "bigint", "bytea", "text"])
side = plpy.prepare("""insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer, fremvisning)
                       values ($1, $2, $3, $4)""", ["integer", "integer", "integer", "varchar"])

def store(doknr, nr, content, name, shown):
    r = plpy.execute(ins, [tabell, doknr, content, name])
    plpy.execute(side, [r[0]['mediafil_id'], doknr, nr, shown])

for nr in range(1, 51):
    store(53050, nr, tiff(page(53050, nr)), '53050.tif', '0')
for nr in range(1, 13):
    im = page(53012, nr)
    store(53012, nr, tiff(im), '53012.tif', '0')
    store(53012, nr, jpeg(im), '53012_%d.jpg' % nr, '1')
    store(53012, nr, tiff(im.point(lambda v: 255 if v > 150 else 0).convert('1')), '53012_%d_bw.tif' % nr, '0')
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                values (%d, 53050), (%d, 53012) on conflict do nothing""" % (tabell, tabell))
$py$;
