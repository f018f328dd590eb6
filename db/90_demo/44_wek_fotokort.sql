-- The photo cards of the photo archive (schema oxa_wek) in the demo: users, persons in roles,
-- places, a tree of themes, genres and forty cards, each with its current classification; the
-- first twelve with photographs of the photo collection linked to them. Application 40
-- ("Fotoarkivet"), category 12, tables 4001-4009, with the photo-card viewer connected.
reset role;
grant usage on schema oxa_wek, foto_kort_pakke to oxa_foto;
grant select, insert, update, delete on all tables in schema oxa_wek to oxa_foto;
grant usage on all sequences in schema oxa_wek to oxa_foto;
grant execute on all routines in schema foto_kort_pakke to oxa_foto;
select oxa_felles.lag_felles_mediagrupper('oxa_wek', 'oxa_foto');

set role oxa_eigar;

insert into oxa_wek.bruker (bruker_id, navn, oracle_id) values
  (1, 'Registrator', 'REGISTRATOR'), (2, 'Administrator', 'ADMINISTRATOR'), (3, 'Kari Fotoarkivar', null);

insert into oxa_wek.personrolle (personrolle_id, navn) values
  (1, 'Fotograf'), (2, 'Avbildet'), (3, 'Giver'), (4, 'Eier'), (5, 'Nevnt');

insert into oxa_wek.person (person_id, navn, adresse)
select n, p.navn, p.adresse
  from (values (1, 'Anders Beyer', 'Bergen'), (2, 'Marie Høeg', 'Horten'), (3, 'Knud Knudsen', 'Odda'),
               (4, 'Ragnhild Lund', 'Stavanger'), (5, 'Per Hagen', 'Voss'), (6, 'Ingrid Dahl', 'Kristiansand'),
               (7, 'Ole Brekke', 'Lærdal'), (8, 'Sigrid Nes', 'Florø'), (9, 'Hans Vik', 'Haugesund'),
               (10, 'Elise Moen', 'Trondheim'), (11, 'Jens Aas', 'Ålesund'), (12, 'Berit Lie', 'Molde'))
       p(n, navn, adresse);

insert into oxa_wek.sted (sted_id, nasjon, fylke, kommune, gaardsnavn, gnr, bnr, lokalitet, omraade, prestegjeld, adresse)
select n, 'Norge', s.fylke, s.kommune, s.gard, (10 + n)::text, (n % 7 + 1)::text, s.lokalitet, s.omraade, s.prestegjeld, null
  from (values (1, 'Vestland', 'Bergen', null, 'Bryggen', 'Sentrum', 'Domkirken'),
               (2, 'Vestland', 'Voss', 'Finne', 'Finnesløkjen', 'Vossestrand', 'Voss'),
               (3, 'Vestland', 'Ullensvang', 'Agatunet', 'Agatunet', 'Hardanger', 'Ullensvang'),
               (4, 'Rogaland', 'Stavanger', null, 'Strandkaien', 'Vågen', 'Stavanger'),
               (5, 'Vestland', 'Lærdal', 'Borgund', 'Borgund stavkyrkje', 'Lærdal', 'Borgund'),
               (6, 'Møre og Romsdal', 'Ålesund', null, 'Brosundet', 'Sentrum', 'Ålesund'),
               (7, 'Trøndelag', 'Trondheim', null, 'Bakklandet', 'Midtbyen', 'Vår Frue'),
               (8, 'Vestland', 'Kinn', null, 'Florø hamn', 'Sentrum', 'Kinn'))
       s(n, fylke, kommune, gard, lokalitet, omraade, prestegjeld);

-- Themes in a tree: four main themes, each with its own sub-themes.
insert into oxa_wek.tema (tema_id, tema, tema_id_super) values
  (1, 'Arbeid', null), (2, 'Mennesker', null), (3, 'Bygninger', null), (4, 'Samferdsel', null),
  (11, 'Fiske', 1), (12, 'Jordbruk', 1), (13, 'Industri', 1),
  (21, 'Portrett', 2), (22, 'Familie', 2), (23, 'Fest', 2),
  (31, 'Kirker', 3), (32, 'Gårdstun', 3), (33, 'Bybebyggelse', 3),
  (41, 'Båter', 4), (42, 'Jernbane', 4), (43, 'Veier og bruer', 4),
  (111, 'Sildefiske', 11), (121, 'Slått', 12);

insert into oxa_wek.sjanger (sjanger_id, sjanger_navn) values
  (1, 'Portrettfotografi'), (2, 'Landskapsfotografi'), (3, 'Arkitekturfotografi'), (4, 'Reportasjefotografi'),
  (5, 'Postkort'), (6, 'Flyfoto');

insert into oxa_wek.webtilgangsstatus (webtilgangsstatus_id, webtilgangsstatus) values
  (1, 'Ikke vurdert'), (2, 'Kan publiseres'), (3, 'Skal ikke publiseres');

-- Forty cards, each with a classification.
insert into oxa_wek.foto_kort (foto_kort_id, tittel, tilvekstnr, samling, filnavn, kan_webpubliseres, registrert,
                               registrert_dato, registrert_av, opprettet_dato, opprettet_av, webtilgangsstatus_id)
select n,
       (array['Sildefiske ved Florø', 'Slåttefolk på Voss', 'Bryggen i Bergen', 'Borgund stavkyrkje',
              'Brudefølge i Hardanger', 'Dampskip ved Strandkaien', 'Portrett av en fisker', 'Gårdstun på Finne',
              'Bakklandet om vinteren', 'Brosundet med båter'])[1 + (n - 1) % 10] || ' ' || n,
       format('WEK-%s', lpad(n::text, 5, '0')),
       (array['Hovedsamlingen', 'Samling Beyer', 'Samling Høeg'])[1 + n % 3],
       format('WEK_%s.tif', lpad(n::text, 5, '0')),
       case when n % 3 = 0 then '1' else '0' end,
       case when n % 2 = 0 then '1' else '0' end,
       case when n % 2 = 0 then date '2020-01-06' + n end,
       case when n % 2 = 0 then 1 + n % 3 end,
       date '2019-11-01' + n, 'REGISTRATOR',
       1 + n % 3
  from generate_series(1, 40) n;
select setval('oxa_wek.foto_kort_seq', 1000);

insert into oxa_wek.foto_klassifikasjon (klassifikasjons_id, foto_kort_id, motivbeskrivelse, annen_informasjon,
                                         datering_dato, datering_fra, datering_til, datering_komm, stedkommentar)
select n, n,
       (array['Fiskere drar inn garn fulle av sild.', 'Slåttefolk med river og ljå på en bratt eng.',
              'Sjøhusene på Bryggen sett fra Vågen.', 'Stavkyrkja sett fra sørvest.',
              'Brudefølget på vei til kyrkja.', 'Dampskipet legger til ved kaia.',
              'Fiskeren i sydvest foran naustet.', 'Tunet med stabbur og våningshus.',
              'Snø i gatene og barn med kjelke.', 'Båter fortøyd i sundet.'])[1 + (n - 1) % 10],
       case when n % 4 = 0 then 'Negativet har en ripe i øvre kant.' end,
       (1880 + n * 2)::text,
       make_date(1880 + n * 2, 1, 1), make_date(1880 + n * 2, 12, 31),
       case when n % 5 = 0 then 'Datert etter klesdrakt.' end,
       case when n % 3 = 0 then 'Stedet er usikkert.' end
  from generate_series(1, 40) n;
update oxa_wek.foto_kort set siste_klassifikasjon = foto_kort_id;
select setval('oxa_wek.klassifikasjon_seq', 1000);

insert into oxa_wek.klassifikasjon_person_rolle (klassifikasjons_id, person_id, personrolle_id)
select n, 1 + n % 12, 1 from generate_series(1, 40) n
union
select n, 1 + (n * 5) % 12, 2 from generate_series(1, 40, 2) n;

insert into oxa_wek.klassifikasjon_sted (klassifikasjons_id, sted_id)
select n, 1 + n % 8 from generate_series(1, 40) n
union
select n, 1 + (n + 3) % 8 from generate_series(3, 40, 3) n;

insert into oxa_wek.klassifikasjon_tema (klassifikasjons_id, tema_id)
select n, (array[111, 121, 33, 31, 23, 41, 21, 32, 33, 41])[1 + (n - 1) % 10] from generate_series(1, 40) n
union
select n, (array[11, 12, 3, 3, 2, 4, 2, 3, 3, 4])[1 + (n - 1) % 10] from generate_series(2, 40, 2) n;

insert into oxa_wek.klassifikasjon_sjanger (klassifikasjons_id, sjanger_id)
select n, 1 + n % 6 from generate_series(1, 40) n;

-- Metadata ----------------------------------------------------------------------------------------

insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) values
  (40, 'Fotoarkivet', 'Fotokort med klassifikasjon: personer, steder, temaer og sjangre.');
insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (12, 'Fotoarkivet', null, 'Fotokort i fotoarkivet'),
  (13, 'Register', 12, 'Register for fotoarkivet');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (4001, 'OXA_WEK.FOTO_KORT', 'Fotokort', 1, 'FOTO_KORT_ID', 0, 12, 'OXA_WEK', 'OXA_WEK.FOTO_KORT_SEQ', 10,
   'Fotokort', 'Fotokort i fotoarkivet', 'TITTEL', 0),
  (4002, 'OXA_WEK.STED', 'Sted', 1, 'STED_ID', 1, 13, 'OXA_WEK', 'OXA_WEK.STED_SEQ', 20, 'Sted',
   'Steder i fotoarkivet', 'LOKALITET', 0),
  (4003, 'OXA_WEK.PERSON', 'Person', 1, 'PERSON_ID', 1, 13, 'OXA_WEK', 'OXA_WEK.PERSON_ID_SEQ', 30, 'Person',
   'Personer i fotoarkivet', 'NAVN', 0),
  (4004, 'OXA_WEK.FOTO_KLASSIFIKASJON', 'Klassifikasjon', 3, 'KLASSIFIKASJONS_ID', 0, null, 'OXA_WEK', null, 40,
   null, 'Klassifikasjoner av fotokort', null, 0),
  (4005, 'OXA_WEK.KLASSIFIKASJON_PERSON_ROLLE', 'Personer i klassifikasjon', 3, null, 0, null, 'OXA_WEK', null, 50,
   null, null, null, 0),
  (4006, 'OXA_WEK.KLASSIFIKASJON_STED', 'Steder i klassifikasjon', 3, null, 0, null, 'OXA_WEK', null, 60,
   null, null, null, 0),
  (4007, 'OXA_WEK.KLASSIFIKASJON_TEMA', 'Temaer i klassifikasjon', 3, null, 0, null, 'OXA_WEK', null, 70,
   null, null, null, 0),
  (4008, 'OXA_WEK.KLASSIFIKASJON_SJANGER', 'Sjangre i klassifikasjon', 3, null, 0, null, 'OXA_WEK', null, 80,
   null, null, null, 0);

-- Their icons are the photo collection's: a card for the cards and their classifications, the
-- place's and the photographer's for the registers.
update oxa_metadata.skjema__tabell t
   set ikon_lite = k.ikon_lite, ikon_stort = k.ikon_stort
  from oxa_metadata.skjema__tabell k
 where t.tabell_id between 4001 and 4008
   and k.tabell_id = case t.tabell_id when 4002 then 102 when 4003 then 101 else 105 end;

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select a, t from unnest(array[-1, 40]) a, generate_series(4001, 4008) t;
-- The photographs of the cards are shown from the shared media-group table.
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (40, 1001);

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (400101, 4001, 'FOTO_KORT_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (400102, 4001, 'TITTEL', 'Tittel', 220, 'VARCHAR2', 250, '0', '0', 0, 0, null, 2, '0', null),
  (400103, 4001, 'TILVEKSTNR', 'Tilvekstnr', 90, 'VARCHAR2', 50, '0', '0', 0, 0, null, 3, '0', null),
  (400104, 4001, 'SAMLING', 'Samling', 120, 'VARCHAR2', 100, '0', '1', 0, 0, null, 4, '0', null),
  (400105, 4001, 'FILNAVN', 'Annen arkivident', 120, 'VARCHAR2', 250, '0', '0', 0, 0, null, 5, '0', null),
  (400106, 4001, 'REGISTRERT', 'Registrert', 50, 'VARCHAR2', 1, '0', '0', 0, 0, null, 6, '0', null),
  (400107, 4001, 'REGISTRERT_DATO', 'Registrert dato', 80, 'DATE', 7, '0', '0', 0, 0, null, 7, '0', null),
  (400108, 4001, 'KAN_WEBPUBLISERES', 'Webpubliseres', 50, 'VARCHAR2', 1, '0', '1', 0, 0, null, 8, '0', null),
  (400201, 4002, 'STED_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (400202, 4002, 'NASJON', 'Nasjon', 80, 'VARCHAR2', 60, '0', '0', 0, 0, null, 2, '0', null),
  (400203, 4002, 'FYLKE', 'Fylke', 100, 'VARCHAR2', 60, '0', '0', 0, 0, null, 3, '0', null),
  (400204, 4002, 'KOMMUNE', 'Kommune', 100, 'VARCHAR2', 60, '0', '0', 0, 0, null, 4, '0', null),
  (400205, 4002, 'LOKALITET', 'Lokalitet', 160, 'VARCHAR2', 200, '0', '0', 0, 0, null, 5, '0', null),
  (400301, 4003, 'PERSON_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (400302, 4003, 'NAVN', 'Navn', 160, 'VARCHAR2', 50, '1', '0', 0, 0, null, 2, '0', null),
  (400303, 4003, 'ADRESSE', 'Adresse', 160, 'VARCHAR2', 100, '0', '0', 0, 0, null, 3, '0', null),
  (400401, 4004, 'KLASSIFIKASJONS_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (400402, 4004, 'MOTIVBESKRIVELSE', 'Motivbeskrivelse', 200, 'VARCHAR2', 4000, '0', '1', 0, 0, null, 2, '0', null),
  (400403, 4004, 'ANNEN_INFORMASJON', 'Annen beskrivelse', 200, 'VARCHAR2', 4000, '0', '1', 0, 0, null, 3, '0', null),
  (400404, 4004, 'DATERING_DATO', 'Dato', 80, 'VARCHAR2', 50, '0', '1', 0, 0, null, 4, '0', null),
  (400405, 4004, 'STEDKOMMENTAR', 'Stedkommentar', 160, 'VARCHAR2', 1000, '0', '1', 0, 0, null, 5, '0', null),
  (400501, 4005, 'PERSON_ID', 'Person', 60, 'NUMBER', 22, '1', '1', 0, 0, null, 1, '0', null),
  (400502, 4005, 'PERSONROLLE_ID', 'Rolle', 60, 'NUMBER', 22, '1', '1', 0, 0, null, 2, '0', null),
  (400601, 4006, 'STED_ID', 'Sted', 60, 'NUMBER', 22, '1', '1', 0, 0, null, 1, '0', null),
  (400701, 4007, 'TEMA_ID', 'Tema', 60, 'NUMBER', 22, '1', '1', 0, 0, null, 1, '0', null),
  (400801, 4008, 'SJANGER_ID', 'Sjanger', 60, 'NUMBER', 22, '1', '1', 0, 0, null, 1, '0', null);

insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, 'oxa_foto' from generate_series(4001, 4008) t;

insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (4001, 1, 10);

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (4001, 'TframeWEKInfoFotoKort', 'OXAWEKINFO.SO', 1),
  (4001, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

-- The copy set-up of the photo archive: the classification of the card before, pasted on the next.
insert into oxa_metadata.kopi_oppsett__type (type_id, navn, beskrivelse, vis_utflatet) values
  (40, 'FOTO_KORT_WEK', 'Kopiering av klassifikasjon mellom fotokort i fotoarkivet', '0');
insert into oxa_metadata.kopi_oppsett__tabell_for_type (type_id, tabell_id)
select 40, t from generate_series(4004, 4008) t;
insert into oxa_metadata.kopi_oppsett__oppsett (kopi_oppsett_id, type_id, navn, beskrivelse, kopi_oppsett_innhold) values
  (40, 40, 'Personer, steder, temaer og sjangre', 'Klassifikasjonen til forrige kort',
   E'<oppsett>\r\n   <tabell navn="KLASSIFIKASJON_PERSON_ROLLE" skjema="OXA_WEK">\r\n      <felt navn="PERSON_ID"/>\r\n      <felt navn="PERSONROLLE_ID"/>\r\n   </tabell>\r\n   <tabell navn="KLASSIFIKASJON_STED" skjema="OXA_WEK">\r\n      <felt navn="STED_ID"/>\r\n   </tabell>\r\n   <tabell navn="KLASSIFIKASJON_TEMA" skjema="OXA_WEK">\r\n      <felt navn="TEMA_ID"/>\r\n   </tabell>\r\n   <tabell navn="KLASSIFIKASJON_SJANGER" skjema="OXA_WEK">\r\n      <felt navn="SJANGER_ID"/>\r\n   </tabell>\r\n   <tabell navn="FOTO_KLASSIFIKASJON" skjema="OXA_WEK">\r\n      <felt navn="STEDKOMMENTAR"/>\r\n   </tabell>\r\n</oppsett>\r\n');
update oxa_metadata.kopi_oppsett__type set default_oppsett_id = 40 where type_id = 40;

reset role;

-- The first twelve cards show the photographs of the photo collection's first twelve cards, each
-- its default; the first card has a second one. The first six name theirs, as the media server
-- names a card's first photograph; the others show it from the original source, as cards whose
-- links are older than that.
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, 4001, e.mediakort_id, 1, '1'
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id between 1 and 12
union all
select e.mediagruppe_enhet_id, 4001, 1, 1, '0'
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id = 2;
update oxa_wek.foto_kort k set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id = k.foto_kort_id and k.foto_kort_id between 1 and 6;

-- FOTO.FOTOKORT of the small photo schema has none of the photo archive's classification tables:
-- the HTML view shows it, as before the photo-card viewer existed.
delete from oxa_metadata.app__tabell_viewer where tabell_id = 105 and viewer_id = 'TframeWEKInfoFotoKort';
