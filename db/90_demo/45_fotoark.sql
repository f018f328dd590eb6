-- The photo sheets of the photo archive (schema oxa_fotoark) in the demo: users, collections,
-- objects, places, value types and forty sheets, with objects on the photo, places and values; the
-- first ten with photographs of the photo collection linked to them. Application 40
-- ("Fotoarkivet"), category 14 under it, tables 4101-4108, with the photo-sheet viewer connected.
reset role;
grant usage on schema oxa_fotoark, fotoark_pakke to oxa_foto;
grant select, insert, update, delete on all tables in schema oxa_fotoark to oxa_foto;
grant usage on all sequences in schema oxa_fotoark to oxa_foto;
grant execute on all routines in schema oxa_fotoark, fotoark_pakke to oxa_foto;
select oxa_felles.lag_felles_mediagrupper('oxa_fotoark', 'oxa_foto');

set role oxa_eigar;

insert into oxa_fotoark.bruker (bruker_id, navn, oracle_id) values
  (1, 'Registrator', 'REGISTRATOR'), (2, 'Administrator', 'ADMINISTRATOR'), (3, 'Ola Korrekturleser', null);

insert into oxa_fotoark.samling (samling_id, navn) values
  (1, 'Kulturhistorisk samling'), (2, 'Sjøfartssamlingen'), (3, 'Landbrukssamlingen');

insert into oxa_fotoark.gjenstand (gjenstand_id, museumsnr, unr, gjenstand, aksesjonsnr, samling_id)
select n, format('MA-%s', lpad((100 + n)::text, 5, '0')), case when n % 4 = 0 then (n % 3 + 1)::text end,
       (array['Kjerre', 'Robåt', 'Ljå', 'Rive', 'Ølbolle', 'Bunad', 'Kiste', 'Spinnerokk', 'Stabbur', 'Garn',
              'Sydvest', 'Seilskute'])[1 + (n - 1) % 12],
       format('A%s/%s', 1950 + n, n), 1 + n % 3
  from generate_series(1, 36) n;

insert into oxa_fotoark.sted (sted_id, nasjon, fylke, kommune, lokalitet, adresse, omraade, gaardsnavn, prestegjeld,
                              gnr, bnr)
select n, 'Norge', s.fylke, s.kommune, s.lokalitet, null, s.omraade, s.gard, s.prestegjeld, (20 + n)::text,
       (n % 5 + 1)::text
  from (values (1, 'Vestland', 'Bergen', 'Nordnes', 'Sentrum', null, 'Korskirken'),
               (2, 'Vestland', 'Voss', 'Bømoen', 'Voss', 'Bø', 'Voss'),
               (3, 'Vestland', 'Ullensvang', 'Lofthus', 'Hardanger', 'Ullensvang', 'Ullensvang'),
               (4, 'Rogaland', 'Stavanger', 'Gamle Stavanger', 'Sentrum', null, 'Stavanger'),
               (5, 'Vestland', 'Lærdal', 'Lærdalsøyri', 'Lærdal', 'Øyri', 'Lærdal'),
               (6, 'Møre og Romsdal', 'Ålesund', 'Aspøya', 'Sentrum', null, 'Ålesund'),
               (7, 'Trøndelag', 'Trondheim', 'Kjøpmannsgata', 'Midtbyen', null, 'Vår Frue'),
               (8, 'Vestland', 'Kinn', 'Svanøy', 'Sunnfjord', 'Svanøy', 'Kinn'),
               (9, 'Innlandet', 'Lom', 'Bøverdalen', 'Ottadalen', 'Røysheim', 'Lom'),
               (10, 'Nordland', 'Vågan', 'Henningsvær', 'Lofoten', null, 'Vågan'))
       s(n, fylke, kommune, lokalitet, omraade, gard, prestegjeld);

insert into oxa_fotoark.verditype (verditype_id, navn, beskrivelse_kort) values
  (1, 'Negativnummer', 'Nummeret på negativet'), (2, 'Format', 'Negativets eller papirbildets format'),
  (3, 'Giver', 'Den som ga fotografiet til museet'), (4, 'Eldre nummer', 'Nummer i en eldre ordning');

-- Forty sheets.
insert into oxa_fotoark.fotoark (fotoark_id, tittel, filmnr, filnavn, kan_webpubliseres, registrert, registrert_av,
                                 registrert_dato, korr1_lest, korr1_av, korr1_dato, motivbeskrivelse, utfyllende_info,
                                 datering_dato, datering_periode, datering_komm, datering_fra, datering_til, rute,
                                 bilag, retning_sett_fra, retning_sett_mot)
select n,
       (array['Kjerre på tunet', 'Robåter i vika', 'Slått med ljå', 'Bryllup på Voss', 'Stabburet på Bø',
              'Fiskevær i Lofoten', 'Handelssted på Svanøy', 'Kirkebakken i Lom', 'Bakgård i Trondheim',
              'Dampskip ved Lærdalsøyri'])[1 + (n - 1) % 10] || ' ' || n,
       format('F%s-%s', 1900 + n, n % 12 + 1),
       format('FA_%s.jpg', lpad(n::text, 5, '0')),
       case when n % 3 = 0 then '1' else '0' end,
       case when n % 2 = 0 then '1' else '0' end,
       case when n % 2 = 0 then 1 + n % 2 end,
       case when n % 2 = 0 then date '2021-03-01' + n end,
       case when n % 4 = 0 then '1' else '0' end,
       case when n % 4 = 0 then 3 end,
       case when n % 4 = 0 then date '2021-06-01' + n end,
       (array['Ei kjerre med høy foran låven.', 'Robåter trukket opp i fjæra.', 'Tre karer slår med ljå.',
              'Brudeparet foran kyrkja.', 'Stabburet sett fra tunet.', 'Rorbuer og fiskehjeller.',
              'Handelsstedet med brygga.', 'Folk på kirkebakken etter gudstjenesten.', 'Bakgård med vedskjul.',
              'Dampskipet ved kaia.'])[1 + (n - 1) % 10],
       case when n % 5 = 0 then 'Bildet er tatt fra sjøsiden.' end,
       (1890 + n * 2)::text,
       case when n % 2 = 0 then 'Mellomkrigstiden' else 'Før 1914' end,
       case when n % 6 = 0 then 'Datert etter klesdrakt.' end,
       make_date(1890 + n * 2, 1, 1), make_date(1890 + n * 2, 12, 31),
       format('R%s', n % 9 + 1), case when n % 7 = 0 then format('B%s', n) end,
       (array['nord', 'sør', 'øst', 'vest'])[1 + n % 4], (array['sør', 'nord', 'vest', 'øst'])[1 + n % 4]
  from generate_series(1, 40) n;
select setval('oxa_fotoark.fotoark_seq', 1000);

insert into oxa_fotoark.gjenstand_paa_foto (fotoark_id, gjenstand_id)
select n, 1 + (n - 1) % 36 from generate_series(1, 40) n
union
select n, 1 + (n * 7) % 36 from generate_series(2, 40, 2) n;

insert into oxa_fotoark.fotoark_sted (fotoark_id, sted_id)
select n, 1 + (n - 1) % 10 from generate_series(1, 40) n
union
select n, 1 + (n + 4) % 10 from generate_series(3, 40, 3) n;

insert into oxa_fotoark.fotokort_verdi (fotokort_id, verditype_id, verdi)
select n, 1, format('NEG-%s', lpad(n::text, 4, '0')) from generate_series(1, 40) n
union all
select n, 2, (array['9x12 cm', '13x18 cm', '6x6 cm'])[1 + n % 3] from generate_series(1, 40, 2) n
union all
select n, 3, 'Familien Bø' from generate_series(5, 40, 5) n;

-- Metadata ----------------------------------------------------------------------------------------

insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (14, 'Fotoark', 12, 'Fotoark med gjenstander, steder og verdier');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (4101, 'OXA_FOTOARK.FOTOARK', 'Fotoark', 1, 'FOTOARK_ID', 0, 14, 'OXA_FOTOARK', 'OXA_FOTOARK.FOTOARK_SEQ', 10,
   'Fotoark', 'Fotoark i fotoarkivet', 'TITTEL', 0),
  (4102, 'OXA_FOTOARK.GJENSTAND', 'Gjenstand', 1, 'GJENSTAND_ID', 1, 14, 'OXA_FOTOARK', 'OXA_FOTOARK.GJENSTAND_ID_SEQ',
   20, 'Gjenstand', 'Gjenstander som kan vises på fotoark', 'MUSEUMSNR', 0),
  (4103, 'OXA_FOTOARK.STED', 'Sted', 1, 'STED_ID', 1, 14, 'OXA_FOTOARK', 'OXA_FOTOARK.STED_ID_SEQ', 30, 'Sted',
   'Steder på fotoark', 'LOKALITET', 0),
  (4104, 'OXA_FOTOARK.SAMLING', 'Samling', 1, 'SAMLING_ID', 1, 14, 'OXA_FOTOARK', 'OXA_FOTOARK.SAMLING_SEQ', 40,
   'Samling', 'Samlinger gjenstandene hører til', 'NAVN', 0),
  (4105, 'OXA_FOTOARK.VERDITYPE', 'Verditype', 1, 'VERDITYPE_ID', 1, 14, 'OXA_FOTOARK', null, 50, 'Verditype',
   'Typer av verdier på fotoark', 'NAVN', 0),
  (4106, 'OXA_FOTOARK.GJENSTAND_PAA_FOTO', 'Gjenstander på foto', 3, null, 0, null, 'OXA_FOTOARK', null, 60,
   null, null, null, 0),
  (4107, 'OXA_FOTOARK.FOTOARK_STED', 'Steder på fotoark', 3, null, 0, null, 'OXA_FOTOARK', null, 70,
   null, null, null, 0),
  (4108, 'OXA_FOTOARK.FOTOKORT_VERDI', 'Verdier på fotoark', 3, 'FOTOKORT_VERDI_ID', 0, null, 'OXA_FOTOARK',
   'OXA_FOTOARK.FOTOKORT_VERDI_ID_SEQ', 80, null, null, null, 0);

update oxa_metadata.skjema__tabell t
   set ikon_lite = k.ikon_lite, ikon_stort = k.ikon_stort
  from oxa_metadata.skjema__tabell k
 where t.tabell_id between 4101 and 4108
   and k.tabell_id = case t.tabell_id when 4103 then 102 when 4102 then 101 else 105 end;

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select a, t from unnest(array[-1, 40]) a, generate_series(4101, 4108) t;

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (410101, 4101, 'FOTOARK_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410102, 4101, 'TITTEL', 'Tittel', 220, 'VARCHAR2', 250, '0', '0', 0, 0, null, 2, '0', null),
  (410103, 4101, 'FILMNR', 'Filmnr', 90, 'VARCHAR2', 50, '0', '0', 0, 0, null, 3, '0', null),
  (410104, 4101, 'FILNAVN', 'Filnavn', 120, 'VARCHAR2', 250, '0', '0', 0, 0, null, 4, '0', null),
  (410105, 4101, 'MOTIVBESKRIVELSE', 'Motivbeskrivelse', 220, 'VARCHAR2', 4000, '0', '0', 0, 0, null, 5, '0', null),
  (410106, 4101, 'DATERING_DATO', 'Dato', 80, 'VARCHAR2', 50, '0', '0', 0, 0, null, 6, '0', null),
  (410107, 4101, 'REGISTRERT', 'Er utført', 50, 'VARCHAR2', 1, '0', '0', 0, 0, null, 7, '0', null),
  (410108, 4101, 'KORR1_LEST', 'Korrekturlest', 50, 'VARCHAR2', 1, '0', '0', 0, 0, null, 8, '0', null),
  (410201, 4102, 'GJENSTAND_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410202, 4102, 'MUSEUMSNR', 'Museumsnr', 90, 'VARCHAR2', 50, '0', '0', 0, 0, null, 2, '0', null),
  (410203, 4102, 'UNR', 'UNr', 40, 'VARCHAR2', 20, '0', '0', 0, 0, null, 3, '0', null),
  (410204, 4102, 'GJENSTAND', 'Gjenstand', 160, 'VARCHAR2', 200, '0', '0', 0, 0, null, 4, '0', null),
  (410205, 4102, 'AKSESJONSNR', 'Aksesjonsnr', 90, 'VARCHAR2', 50, '0', '0', 0, 0, null, 5, '0', null),
  (410301, 4103, 'STED_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410302, 4103, 'NASJON', 'Nasjon', 80, 'VARCHAR2', 60, '0', '0', 0, 0, null, 2, '0', null),
  (410303, 4103, 'FYLKE', 'Fylke', 100, 'VARCHAR2', 60, '0', '0', 0, 0, null, 3, '0', null),
  (410304, 4103, 'KOMMUNE', 'Kommune', 100, 'VARCHAR2', 60, '0', '0', 0, 0, null, 4, '0', null),
  (410305, 4103, 'LOKALITET', 'Lokalitet', 160, 'VARCHAR2', 200, '0', '0', 0, 0, null, 5, '0', null),
  (410401, 4104, 'SAMLING_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410402, 4104, 'NAVN', 'Navn', 160, 'VARCHAR2', 100, '1', '0', 0, 0, null, 2, '0', null),
  (410501, 4105, 'VERDITYPE_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410502, 4105, 'NAVN', 'Navn', 120, 'VARCHAR2', 50, '1', '0', 0, 0, null, 2, '0', null),
  (410503, 4105, 'BESKRIVELSE_KORT', 'Beskrivelse', 200, 'VARCHAR2', 200, '0', '0', 0, 0, null, 3, '0', null),
  (410601, 4106, 'FOTOARK_ID', 'Fotoark', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410602, 4106, 'GJENSTAND_ID', 'Gjenstand', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 2, '0', null),
  (410701, 4107, 'FOTOARK_ID', 'Fotoark', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410702, 4107, 'STED_ID', 'Sted', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 2, '0', null),
  (410801, 4108, 'FOTOKORT_VERDI_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (410802, 4108, 'VERDI', 'Verdi', 160, 'VARCHAR2', 250, '1', '0', 0, 0, null, 2, '0', null);

insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, 'oxa_foto' from generate_series(4101, 4108) t;

insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (4101, 1, 10);

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (4101, 'TOXAVFotoark1', 'OXAFOTOARK1.SO', 1),
  (4101, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

reset role;

-- The first ten sheets show photographs of the photo collection, each its default; on the first
-- five the sheet names it, as the media server names a sheet's first photograph, on the others it
-- comes from the original source, as on sheets whose links are older than that.
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, 4101, e.mediakort_id, 1, '1'
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id between 1 and 10;
update oxa_fotoark.fotoark f set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id = f.fotoark_id and f.fotoark_id between 1 and 5;
