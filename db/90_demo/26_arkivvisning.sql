-- The archive's document and case viewers in the demo: the case table and the second document
-- table in the model, the viewer connections that pick the archive's own viewers, more cases with
-- their events, a dozen richer documents (two logical documents each, several senders and
-- receivers, journal numbers, two cases with themes, places, archive types and museum numbers),
-- a display copy beside some scans, and a stamp picture for every page but one, which shows that
-- a page without stamp is still listed.
set role oxa_eigar;

insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (37, 'Saksregister', 3, 'Saker og hendingar i arkivet');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (550, 'DOKARKIV.SAK', 'Saker', 1, 'ID', 0, 37, 'DOKARKIV', 'DOKARKIV.SAK_SEQ', 10, 'Sak',
   'Sakene dokumenta viser til', 'ID', 0),
  (551, 'DOKARKIV.V_TOPARK_DOKUMENT', 'Toparkdokument', 1, 'DOKNR', 0, 3, 'DOKARKIV', 'DOKARKIV.DOKNR_SEQ', 31,
   'Dokument', 'Innskanna dokument, registrert i topark', 'DOKNR', 0);
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values
  (-1, 550), (-1, 551), (3, 550), (3, 551);
update oxa_metadata.skjema__tabell t set ikon_lite = d.ikon_lite, ikon_stort = d.ikon_stort
  from oxa_metadata.skjema__tabell d where t.tabell_id in (550, 551) and d.tabell_id = 305;
insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (55001, 550, 'ID', 'SaksNr', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', 'Saksnummeret'),
  (55002, 550, 'ID_HENDELSE', 'Hendelse', 220, 'NUMBER', 22, '0', '1', 0, 1,
   'select id, beskrivelse tekst from dokarkiv.hendelse order by beskrivelse', 2, '0', 'Hendinga saka høyrer til'),
  (55101, 551, 'DOKNR', 'Doknr', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', 'Dokumentnummeret'),
  (55102, 551, 'MAPPE_NAVN', 'Mappe', 180, 'VARCHAR2', 200, '0', '0', 0, 0, null, 2, '0', 'Mappa dokumentet ligg i'),
  (55103, 551, 'ANTALLSIDER', 'Sider', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 3, '0', null),
  (55104, 551, 'SCANNINGSDATO', 'Skanna', 80, 'DATE', null, '0', '0', 0, 0, null, 4, '0', null);
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle) values (550, 'oxa_arkiv'), (551, 'oxa_arkiv');
insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (551, null, null);

-- The archive's own viewers come first; the HTML view stays as the last choice.
insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (501, 'TOXAV_Arkiv_Dokument',  'OXAARKIV.SO',   1),
  (551, 'TOXAV_Topark_Dokument', 'OXATOPARK.SO',  1),
  (550, 'TOXAV_ToparkSak',       'OXATOPARK2.SO', 1),
  (551, 'TOxaViewHTML',          'OXAFELLESVIEWER.SO', 10),
  (550, 'TOxaViewHTML',          'OXAFELLESVIEWER.SO', 10);

-- The case viewer writes its own case row (its number from the package).
grant insert, delete on dokarkiv.sak to oxa_arkiv;

-- Registers ----------------------------------------------------------------------------------------

update dokarkiv.oppbevaringssted set paaskrift = 'A: ' || navn;
insert into dokarkiv.oppbevaringssted (id, navn, paaskrift) values
  (3, 'Magasin C, arkivskap 2', 'C2: Gardsarkiv'), (4, 'Lesesalen', 'L: Til utlån');
insert into dokarkiv.person (id, navn) values (4, 'Per Registrar'), (5, 'Gunn Kontroll');
insert into dokarkiv.dokumenttype (id, beskrivelse) values (5, 'Skjøte'), (6, 'Protokollutdrag');
insert into dokarkiv.arkivtype (id, beskrivelse) values (4, 'Brevkopibok'), (5, 'Kartmappe');
insert into dokarkiv.hendelse (id, beskrivelse) values
  (5, 'Flytting av magasinet 1952'), (6, 'Registrering av gardsarkiv'), (7, 'Kjøp av kystsamling'),
  (8, 'Restaurering av stabbur'), (9, 'Innsamling til utstilling 1964'), (10, 'Arkeologisk registrering');
insert into dokarkiv.sak (id, id_hendelse) select 4 + n, 4 + n from generate_series(1, 6) n;
-- Cases without event yet, as the archive has them.
insert into dokarkiv.sak (id, id_hendelse) values (11, null), (12, null);
insert into dokarkiv.juridisk_person (id, navn, adresse, stilling, er_institutt) values
  (6, 'Ingrid Nærbø', 'Nærbø', 'lærarinne', '0'),
  (7, 'Riksantikvaren', 'Oslo', null, '1'),
  (8, 'O''Neill, Tom', 'Molde', 'kaptein', '0'),
  (9, 'Eidfjord kommune', 'Eidfjord', null, '1'),
  (10, 'Marta Kalfaret', 'Kalfaret, Bergen', 'enkje', '0');

-- Twelve richer documents, 1030 to 1041, in the farm folders ----------------------------------------

insert into dokarkiv.fysisk_dokument (doknr, id_mappe, antallsider, id_scanningsperson, registrert, scanningsdato,
                                      tilgangssatus, id_oppbevaringssted)
select 1030 + n, 1 + n % 8, null, 1 + n % 2, '1', date '2006-05-02' + n * 3, n % 2, 1 + n % 4
  from generate_series(0, 11) n;
insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, dato, fradato, tildato, id_dokumenttype,
                                      id_registreringssignatur, id_korrekturperson, id_faglig_korrekturperson,
                                      registreringsdato, korrekturdato, faglig_korrekturdato, merknad, vedlegg,
                                      usikker, er_vedlegg, er_kopi, side_henvisning, kartnr, tittel)
select 2000 + (d.doknr - 1030) * 2 + k, d.doknr, date '1901-03-01' + (d.doknr - 1030) * 97 + k * 20,
       case when k = 1 then date '1901-01-01' + (d.doknr - 1030) * 97 end,
       case when k = 1 then date '1901-12-31' + (d.doknr - 1030) * 97 end,
       case when k = 0 then 1 + d.doknr % 6 else 4 end, 4, 2, case when d.doknr % 3 = 0 then 3 end,
       date '2006-06-01', date '2006-06-15', case when d.doknr % 3 = 0 then date '2006-07-01' end,
       case when k = 0 then 'Brev om ' || (array['sal av jord', 'innkjøp', 'gåve', 'utgraving'])[1 + d.doknr % 4]
            else 'Vedlegg til brevet' end,
       case when k = 1 then 'Kart over teigane' end,
       case when d.doknr % 5 = 0 then '1' else '0' end, k::text, case when d.doknr % 4 = 0 then '1' else '0' end,
       1 + k, case when k = 1 then 'K-' || d.doknr end,
       case when k = 0 then 'Brev frå ' || (d.doknr - 1029) else 'Vedlegg ' || (d.doknr - 1029) end
  from dokarkiv.fysisk_dokument d, generate_series(0, 1) k
 where d.doknr between 1030 and 1041;
insert into dokarkiv.avsender (logisk_dokument, juridisk_person_id)
select id, p from dokarkiv.logisk_dokument, unnest(array[1 + id % 10, 1 + (id + 3) % 10]) p
 where id between 2000 and 2023 on conflict do nothing;
insert into dokarkiv.mottaker (logisk_dokument, juridisk_person_id)
select id, 1 + (id + 5) % 10 from dokarkiv.logisk_dokument where id between 2000 and 2023;
insert into dokarkiv.journalnr_for_dokument (logisk_dokument_id, journalnr)
select id, 'J-' || (1901 + id % 60) || '/' || id || j from dokarkiv.logisk_dokument, unnest(array['', 'b']) j
 where id between 2000 and 2023;
insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id)
select 2000 + (id - 2000) * 2 + c, id, 5 + (id + c) % 6, 5 + (id + c) % 6
  from dokarkiv.logisk_dokument, generate_series(0, 1) c where id between 2000 and 2023;
insert into dokarkiv.tema_for_sak_i_dokument (sak_i_dokument_id, beskrivelse)
select sak_i_dokument_id, t from dokarkiv.sak_i_dokument,
       unnest(array[(array['Fiske', 'Jordbruk', 'Handel', 'Skule', 'Bygningar'])[1 + sak_i_dokument_id % 5],
                    (array['Eigedom', 'Arv', 'Reiser'])[1 + sak_i_dokument_id % 3]]) t
 where sak_i_dokument_id between 2000 and 2047;
insert into dokarkiv.sted_for_sak_i_dokument (sak_i_dokument_id, id_sted)
select sak_i_dokument_id, 101 + sak_i_dokument_id % 8 from dokarkiv.sak_i_dokument where sak_i_dokument_id between 2000 and 2047;
insert into dokarkiv.arkivtype_i_sak_i_dokument (sak_i_dokument_id, arkivtype_id, antall)
select sak_i_dokument_id, 1 + sak_i_dokument_id % 5, 1 + sak_i_dokument_id % 7
  from dokarkiv.sak_i_dokument where sak_i_dokument_id between 2000 and 2047;
insert into dokarkiv.gjenstand_i_sak_i_dokument (id, sak_i_dokument_id, museumsnr_fra, museumsnr_til)
select 2000 + sak_i_dokument_id, sak_i_dokument_id, 'SM.' || (sak_i_dokument_id * 3), 'SM.' || (sak_i_dokument_id * 3 + 2)
  from dokarkiv.sak_i_dokument where sak_i_dokument_id between 2000 and 2047;
grant select on all tables in schema dokarkiv to oxa_arkiv;
grant update on all tables in schema dokarkiv to oxa_arkiv;

-- Pages of the twelve documents, with a display copy of each page beside the scan of every third
-- document.
reset role;
do language plpython3u $py$
import io
from PIL import Image, ImageDraw

def page(doknr, nr):
    im = Image.new('L', (420, 594), 250)
    d = ImageDraw.Draw(im)
    d.rectangle([20, 20, 399, 573], outline=40, width=3)
    d.text((40, 40), 'Dokument %d' % doknr, fill=0)
    d.text((40, 60), 'Side %d' % nr, fill=0)
    for i in range(16):
        y = 110 + 26 * i
        d.line([(40, y), (380 - (i * 29 + nr * 17) % 140, y)], fill=40 + (i * 11) % 140, width=2)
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
scan = ' <IMAGE type="Digital_kopi" rec_process="1" er_digital_master="1" subpath="orig" default="1" sort_hvitt="1"></IMAGE>'
copy = ' <IMAGE type="Visningskopi" rec_process="1" er_digital_master="0" subpath="vis" default="0"></IMAGE>'
for i in range(12):
    doknr = 1030 + i
    pages = 1 + i % 4
    for nr in range(1, pages + 1):
        im = page(doknr, nr)
        bw = im.point(lambda v: 255 if v > 150 else 0).convert('1')
        r = plpy.execute(ins, [tabell, doknr, tiff(bw), '%d.tif' % doknr, scan])
        plpy.execute(side, [r[0]['mediafil_id'], doknr, nr])
        if i % 3 == 0:
            out = io.BytesIO()
            im.convert('RGB').save(out, 'JPEG', quality=80)
            r = plpy.execute(ins, [tabell, doknr, out.getvalue(), '%d_%d.jpg' % (doknr, nr), copy])
            plpy.execute(side, [r[0]['mediafil_id'], doknr, nr])
    plpy.execute("update dokarkiv.fysisk_dokument set antallsider = %d where doknr = %d" % (pages, doknr))
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil
                 where mediakort_tabell_id = %d and mediakort_id between 1030 and 1041
                on conflict do nothing""" % tabell)
$py$;

-- Stamp pictures of every page of the archive, made as the package makes them for a page it
-- numbers, but for one page, which shows that a page without stamp is still listed.
update dokarkiv.dokument_side s set frimerke = dokarkiv.bilde_frimerke(compat.getcontent(f.bilde))
  from oxa_felles.media_fil f
 where f.mediafil_id = s.mediafil_id and s.frimerke is null and not (s.doknr = 1003 and s.sidenummer = 2);
update dokarkiv.dokument_side set frimerke = null where doknr = 1003 and sidenummer = 2;
