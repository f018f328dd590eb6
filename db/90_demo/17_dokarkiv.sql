-- The archive of scanned documents in the demo: its table in the model (the pages hang on it as
-- media files), the archive role's rights, and folders of farms and projects with documents whose
-- pages are scanned multi-page TIFFs (black and white and grey) drawn here, split into pages,
-- with logical documents, senders, receivers and cases.
set role oxa_eigar;

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (501, 'DOKARKIV.FYSISK_DOKUMENT', 'Innskanna dokument', 1, 'DOKNR', 0, 3, 'DOKARKIV', 'DOKARKIV.FYSISK_DOKUMENT_SEQ',
   30, 'Dokument', 'Innskanna dokument i mapper', 'DOKNR', 0);
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (-1, 501), (3, 501);
-- The archive's documents wear the archive's document icons.
update oxa_metadata.skjema__tabell t set ikon_lite = d.ikon_lite, ikon_stort = d.ikon_stort
  from oxa_metadata.skjema__tabell d where t.tabell_id = 501 and d.tabell_id = 305;
insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (50101, 501, 'DOKNR', 'Doknr', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', 'Dokumentnummeret (filnamnet til skanninga)'),
  (50102, 501, 'ID_MAPPE', 'Mappe', 160, 'NUMBER', 22, '0', '1', 0, 1,
   'select id, navn tekst from dokarkiv.mappe order by navn', 2, '0', 'Mappa dokumentet ligg i'),
  (50103, 501, 'ANTALLSIDER', 'Sider', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 3, '0', null),
  (50104, 501, 'SCANNINGSDATO', 'Skanna', 80, 'DATE', null, '0', '0', 0, 0, null, 4, '0', null);
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle) values (501, 'oxa_arkiv');
insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (501, null, null);
insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet)
values (501, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

-- The archive role reads the archive and calls its package; the row locks of editing need update.
grant select on all tables in schema dokarkiv to oxa_arkiv;
grant update on all tables in schema dokarkiv to oxa_arkiv;
grant usage on all sequences in schema dokarkiv to oxa_arkiv;
do $$
declare
  r record;
begin
  for r in select p.oid::regprocedure as sig, p.prokind from pg_proc p
            where p.pronamespace = 'dokarkiv'::regnamespace and p.proname like 'topark\_\_%' loop
    execute format('grant execute on %s %s to oxa_arkiv', case r.prokind when 'p' then 'procedure' else 'function' end,
                   r.sig);
  end loop;
end $$;

-- Registers ----------------------------------------------------------------------------------------

insert into dokarkiv.fylke (nr, navn) values (11, 'Rogaland'), (12, 'Hordaland'), (15, 'Møre og Romsdal');
insert into dokarkiv.kommune (id, navn, id_fylke) values
  (1103, 'Stavanger', 11), (1119, 'Hå', 11), (1201, 'Bergen', 12), (1232, 'Eidfjord', 12), (1502, 'Molde', 15);
insert into dokarkiv.admsted1 (id_sted, gnavn, gnr, bruksnr, bruksnavn, festenr, id_kommune, kommunenavn, id_fylke)
select 100 + n, g, n * 3, 1 + n % 4, g || ' ' || (1 + n % 4), null, k.id, k.navn, k.id_fylke
  from (values (1, 'Nedre Vik', 1103), (2, 'Øvre Vik', 1103), (3, 'Nærbø', 1119), (4, 'Hodne', 1119),
               (5, 'Kalfaret', 1201), (6, 'Måbø', 1232), (7, 'Øvre Eidfjord', 1232), (8, 'Moldegård', 1502)) v(n, g, kid)
  join dokarkiv.kommune k on k.id = v.kid;
insert into dokarkiv.mappe (id, navn, id_admsted1)
select id_sted - 100, 'Gardsmappe ' || gnavn, id_sted from dokarkiv.admsted1;
insert into dokarkiv.mappe (id, navn) values (20, 'Prosjekt Kystkultur'), (21, 'Prosjekt Stølsdrift');
insert into dokarkiv.prosjekt (id, navn, mappe_id) values (1, 'Kystkultur', 20), (2, 'Stølsdrift', 21);
insert into dokarkiv.oppbevaringssted (id, navn) values (1, 'Magasin A'), (2, 'Magasin B, hylle 4');
insert into dokarkiv.person (id, navn) values (1, 'Kari Skanner'), (2, 'Ola Korrektur'), (3, 'Siri Fagleg');
insert into dokarkiv.dokumenttype (id, beskrivelse) values (1, 'Brev'), (2, 'Kart'), (3, 'Kontrakt'), (4, 'Vedlegg');
insert into dokarkiv.arkivtype (id, beskrivelse) values (1, 'Foto'), (2, 'Tegning'), (3, 'Protokoll');
insert into dokarkiv.hendelse (id, beskrivelse) values
  (1, 'Innkjøp av gjenstandar'), (2, 'Utgraving'), (3, 'Utstilling 1931'), (4, 'Gåve frå gardbrukar');
insert into dokarkiv.sak (id, id_hendelse) values (1, 1), (2, 2), (3, 3), (4, 4);
insert into dokarkiv.juridisk_person (id, navn, adresse, stilling, er_institutt) values
  (1, 'Anders Hodne', 'Hodne, 4365 Nærbø', 'gardbrukar', '0'),
  (2, 'Stavanger Museum', 'Muségata 16, Stavanger', null, '1'),
  (3, 'Brita Måbø', 'Måbø, Eidfjord', 'lærar', '0'),
  (4, 'Bergens Museum', 'Bergen', null, '1'),
  (5, 'Lars Vik', 'Nedre Vik, Stavanger', 'fiskar', '0');

-- Documents: thirty, three in each folder, each with a logical document, a sender, a receiver,
-- a journal number and a case with a theme, a place, an archive type and a museum-number range.
insert into dokarkiv.fysisk_dokument (doknr, id_mappe, antallsider, id_scanningsperson, registrert, scanningsdato,
                                      tilgangssatus, id_oppbevaringssted)
select 1000 + n, m.id, null, 1, '1', date '2004-03-01' + n, 0, 1 + n % 2
  from generate_series(0, 29) n
  join (select id, row_number() over (order by id) - 1 as i from dokarkiv.mappe) m on m.i = n % 10;
insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr, dato, id_dokumenttype, id_registreringssignatur,
                                      registreringsdato, merknad, usikker, er_vedlegg, er_kopi, tittel)
select doknr - 900, doknr, date '1890-01-01' + (doknr - 1000) * 211, 1 + doknr % 4, 2, date '2005-01-10',
       'Registrert frå skanning ' || doknr, '0', '0', '0', 'Brev nr. ' || doknr
  from dokarkiv.fysisk_dokument;
insert into dokarkiv.avsender (logisk_dokument, juridisk_person_id) select id, 1 + id % 5 from dokarkiv.logisk_dokument;
insert into dokarkiv.mottaker (logisk_dokument, juridisk_person_id) select id, 1 + (id + 2) % 5 from dokarkiv.logisk_dokument;
insert into dokarkiv.journalnr_for_dokument (logisk_dokument_id, journalnr)
select id, 'J-' || (1890 + id % 40) || '/' || id from dokarkiv.logisk_dokument;
insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id, hendelse_id)
select id, id, 1 + id % 4, 1 + id % 4 from dokarkiv.logisk_dokument;
insert into dokarkiv.tema_for_sak_i_dokument (sak_i_dokument_id, beskrivelse)
select sak_i_dokument_id, (array['Fiske', 'Jordbruk', 'Handel', 'Skule'])[1 + sak_i_dokument_id % 4]
  from dokarkiv.sak_i_dokument;
insert into dokarkiv.sted_for_sak_i_dokument (sak_i_dokument_id, id_sted)
select sak_i_dokument_id, 101 + sak_i_dokument_id % 8 from dokarkiv.sak_i_dokument;
insert into dokarkiv.arkivtype_i_sak_i_dokument (sak_i_dokument_id, arkivtype_id, antall)
select sak_i_dokument_id, 1 + sak_i_dokument_id % 3, 1 + sak_i_dokument_id % 5 from dokarkiv.sak_i_dokument;
insert into dokarkiv.gjenstand_i_sak_i_dokument (id, sak_i_dokument_id, museumsnr_fra, museumsnr_til)
select sak_i_dokument_id, sak_i_dokument_id, 'SM.' || (sak_i_dokument_id * 10), 'SM.' || (sak_i_dokument_id * 10 + 4)
  from dokarkiv.sak_i_dokument;

-- Pages: the first twelve documents were scanned as multi-page TIFFs (the even ones in black and
-- white, the odd ones in grey), kept page by page as the upload keeps them.
reset role;
do language plpython3u $py$
import io
from PIL import Image, ImageDraw

def page(doknr, nr, mode):
    im = Image.new('L', (420, 594), 250)
    d = ImageDraw.Draw(im)
    d.rectangle([20, 20, 399, 573], outline=40, width=3)
    d.text((40, 40), 'Dokument %d' % doknr, fill=0)
    d.text((40, 60), 'Side %d' % nr, fill=0)
    for i in range(18):
        y = 110 + 24 * i
        d.line([(40, y), (380 - (i * 37 + nr * 13) % 120, y)], fill=60 + (i * 9) % 120, width=2)
    if mode == '1':
        return im.point(lambda v: 255 if v > 150 else 0).convert('1')
    return im

def scan(doknr, pages, mode):
    ims = [page(doknr, n + 1, mode) for n in range(pages)]
    out = io.BytesIO()
    ims[0].save(out, 'TIFF', save_all=True, append_images=ims[1:])
    return out.getvalue()

tabell = plpy.execute("select dokarkiv.dokument_tabell_id() as t")[0]['t']
ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, prosess_string, registrert_av)
                      values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, $5, 'REGISTRATOR')
                      returning mediafil_id""", ["integer", "bigint", "bytea", "text", "text"])
side = plpy.prepare("insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer) values ($1, $2, $3)",
                    ["integer", "integer", "integer"])
for i in range(12):
    doknr = 1000 + i
    mode = '1' if i % 2 == 0 else 'L'
    multi = Image.open(io.BytesIO(scan(doknr, 2 + i % 3, mode)))
    for nr in range(multi.n_frames):
        multi.seek(nr)
        out = io.BytesIO()
        multi.copy().save(out, 'TIFF')
        kind = 'bw' if mode == '1' else 'gr'
        r = plpy.execute(ins, [tabell, doknr, out.getvalue(), '%d.tif' % doknr,
                               ' <IMAGE type="Digital_kopi" rec_process="1" er_digital_master="1" subpath="orig" default="1" hardware="" settings="" software=""></IMAGE>'])
        plpy.execute(side, [r[0]['mediafil_id'], doknr, nr + 1])
    plpy.execute("update dokarkiv.fysisk_dokument set antallsider = %d where doknr = %d" % (multi.n_frames, doknr))
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil where mediakort_tabell_id = %d
                on conflict do nothing""" % tabell)
$py$;
