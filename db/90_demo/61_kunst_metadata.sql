-- The art collections in the metadata: their applications, categories, tables and fields, who
-- opens them, the copy set-up type of the art collection, and the viewers of their tables.
set role oxa_eigar;

insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) values
  (30, 'Kunstsamlingen', 'Kunstverk med klassifikasjon, kunstnere, ikonografi og fotografier.'),
  (31, 'Historisk kunstsamling', 'Kunstverk i den historiske samlingen.'),
  (32, 'Kunsthistorie', 'Verkskort, personer og organisasjoner i kunsthistorien.');
insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (22, 'Kunstsamlingen', null, 'Kunstverk i kunstsamlingen'),
  (23, 'Historisk kunstsamling', null, 'Kunstverk i den historiske samlingen'),
  (24, 'Kunsthistorie', null, 'Verkskort i kunsthistorien'),
  (25, 'Register', 24, 'Personer og organisasjoner i kunsthistorien');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (3001, 'KUNSTSAMLING.VERK', 'Kunstverk', 1, 'VERKSIDENT', 0, 22, 'KUNSTSAMLING', 'KUNSTSAMLING.VERK_SEQ', 10,
   'Kunstverk', 'Kunstverk i kunstsamlingen', 'REGNR', 0),
  (3002, 'KUNSTSAMLING.VERK_KLASSIFIKASJON', 'Klassifikasjon', 3, 'KLASSIFIKASJONS_IDENT', 0, null, 'KUNSTSAMLING',
   null, 20, null, 'Klassifikasjoner av kunstverk', 'TITTEL', 0),
  (3003, 'KUNSTSAMLING.VERK_PERSON', 'Kunstnere på verk', 3, 'VERK_PERSON_ID', 0, null, 'KUNSTSAMLING', null, 30,
   null, 'Kunstnere knyttet til verk', null, 0),
  (3101, 'HISTKUNSTSKU.VERK', 'Historiske kunstverk', 1, 'VERKSIDENT', 0, 23, 'HISTKUNSTSKU', 'HISTKUNSTSKU.VERK_SEQ',
   10, 'Kunstverk', 'Kunstverk i den historiske samlingen', 'REGNR', 0),
  (3102, 'HISTKUNSTSKU.VERK_KLASSIFIKASJON', 'Klassifikasjon', 3, 'KLASSIFIKASJONS_IDENT', 0, null, 'HISTKUNSTSKU',
   null, 20, null, 'Klassifikasjoner av historiske kunstverk', 'TITTEL', 0),
  (3103, 'HISTKUNSTSKU.VERK_PERSON', 'Kunstnere på verk', 3, 'VERK_PERSON_ID', 0, null, 'HISTKUNSTSKU', null, 30,
   null, 'Kunstnere knyttet til verk', null, 0),
  (3201, 'OXA_HIST_KUNST.VERK_NY', 'Verkskort', 1, 'VERKSIDENT', 0, 24, 'OXA_HIST_KUNST', 'OXA_HIST_KUNST.VERK_SEQ',
   10, 'Verk', 'Verkskort i kunsthistorien', 'ANNEN_ARKIVIDENT', 0),
  (3202, 'OXA_HIST_KUNST.VERK_KLASSIFIKASJON', 'Klassifikasjon', 3, 'KLASSIFIKASJONS_IDENT', 0, null,
   'OXA_HIST_KUNST', null, 20, null, 'Klassifikasjoner av verkskort', 'TITTEL', 0),
  (3203, 'OXA_HIST_KUNST.PERSON', 'Person', 1, 'PERSON_ID', 1, 25, 'OXA_HIST_KUNST', 'OXA_HIST_KUNST.PERSON_ID_SEQ',
   10, 'Person', 'Personer og organisasjoner i kunsthistorien', 'NAVN', 0);

-- Their icons: the small art schema's, a picture frame for the works and cards, a person for the
-- persons, the link's for the detail tables.
update oxa_metadata.skjema__tabell t
   set ikon_lite = k.ikon_lite, ikon_stort = k.ikon_stort
  from oxa_metadata.skjema__tabell k
 where k.tabell_id = case when t.tabell_id in (3001, 3101, 3201) then 204
                          when t.tabell_id = 3203 then 201 else 206 end
   and t.tabell_id between 3001 and 3999;

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select -1, t from unnest(array[3001, 3002, 3003, 3101, 3102, 3103, 3201, 3202, 3203]) t
union all select 30, t from unnest(array[3001, 3002, 3003]) t
union all select 31, t from unnest(array[3101, 3102, 3103]) t
union all select 32, t from unnest(array[3201, 3202, 3203]) t;

-- The fields of the two art-work collections: the same in both, numbered by their table.
insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, popup_type, sorteringsnr, beskrivelse_kort)
select (t + f.tabell) * 100 + f.n, t + f.tabell, f.navn, f.display, f.bredde, f.type, f.lengde, f.oblig, f.kopi, 0, f.n, null
  from unnest(array[3001, 3101]) t,
       (values
         (0, 1, 'VERKSIDENT', 'Verksident', 60, 'NUMBER', 22, '1', '0'),
         (0, 2, 'REGNR', 'Reg. Nr', 80, 'VARCHAR2', 11, '0', '0'),
         (0, 3, 'REGISTRERT', 'Ferdig', 40, 'VARCHAR2', 1, '1', '0'),
         (0, 4, 'REGISTRERT_AV', 'Registrert av', 60, 'VARCHAR2', 10, '0', '1'),
         (0, 5, 'REGISTRERT_DATO', 'Registrert dato', 80, 'DATE', 7, '0', '0'),
         (0, 6, 'SISTE_KLASSIFIKASJON', 'Siste klassifikasjon', 60, 'NUMBER', 22, '0', '0'),
         (0, 7, 'MEDIAGRUPPE_ENHETS_ID', 'Bilde', 60, 'NUMBER', 22, '0', '0'),
         (1, 1, 'KLASSIFIKASJONS_IDENT', 'Klassifikasjon', 60, 'NUMBER', 22, '1', '0'),
         (1, 2, 'VERKSIDENT', 'Verksident', 60, 'NUMBER', 22, '1', '0'),
         (1, 3, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 2100, '0', '0'),
         (1, 4, 'MOTIV', 'Motiv', 200, 'VARCHAR2', 3000, '0', '1'),
         (1, 5, 'HISTORIKK', 'Historikk', 200, 'VARCHAR2', 2000, '0', '0'),
         (1, 6, 'DATERING', 'Datering', 100, 'VARCHAR2', 1000, '0', '1'),
         (1, 7, 'MATERIALE_TEKNIKK_INFO', 'Materiale/teknikk', 150, 'VARCHAR2', 1000, '0', '1'),
         (1, 8, 'MAAL_INFO', 'Mål (kommentar)', 150, 'VARCHAR2', 1000, '0', '0'),
         (1, 9, 'KUNSTVERK_TYPE_INFO', 'Kunstverk type info', 150, 'VARCHAR2', 1000, '0', '1'),
         (1, 10, 'IKONOGRAFI_INFO', 'Ikonografi info', 150, 'VARCHAR2', 1000, '0', '0'),
         (1, 11, 'PROVENIENS_INFO', 'Provenienstype info', 150, 'VARCHAR2', 1000, '0', '1'),
         (1, 12, 'OPPBEVARINGSSTED_INFO', 'Oppbevaringssted info', 150, 'VARCHAR2', 1000, '0', '1'),
         (1, 13, 'TILSTAND', 'Tilstand', 150, 'VARCHAR2', 1000, '0', '0'),
         (1, 14, 'SIGNATUR_INFO', 'Signatur info', 150, 'VARCHAR2', 1000, '0', '0'),
         (1, 15, 'GAMMELT_REGNR', 'Gammelt reg. Nr', 80, 'VARCHAR2', 20, '0', '0'),
         (1, 16, 'ROMNR', 'Rom Nr', 50, 'VARCHAR2', 10, '0', '1'),
         (1, 17, 'SIGNERT', 'Signert', 40, 'VARCHAR2', 1, '0', '0'),
         (1, 18, 'SAMLING_ID', 'Samling', 60, 'NUMBER', 22, '0', '1'),
         (1, 19, 'KUNSTVERK_TYPE_ID', 'Kunstverk type', 60, 'NUMBER', 22, '0', '1'),
         (1, 20, 'OPPBEVARINGSSTED_ID', 'Oppbevaringssted', 60, 'NUMBER', 22, '0', '1'),
         (1, 21, 'PROVENIENSTYPE_ID', 'Provenienstype', 60, 'NUMBER', 22, '0', '1'),
         (1, 22, 'SJANGER_ID', 'Sjanger', 60, 'NUMBER', 22, '0', '1'),
         (1, 23, 'TILSTAND_ID', 'Tilstand', 60, 'NUMBER', 22, '0', '0'),
         (1, 24, 'AARSTALL', 'Årstall', 50, 'NUMBER', 22, '0', '0'),
         (1, 25, 'AARSTALL_TIL', 'Årstall (til)', 50, 'NUMBER', 22, '0', '0'),
         (2, 1, 'VERK_PERSON_ID', 'Id', 60, 'NUMBER', 22, '1', '0'),
         (2, 2, 'VERKSIDENT', 'Verksident', 60, 'NUMBER', 22, '1', '0'),
         (2, 3, 'PERSON_ID', 'Person', 60, 'NUMBER', 22, '1', '1'),
         (2, 4, 'KOMMENTAR', 'Kommentar', 150, 'VARCHAR2', 200, '0', '1')
       ) f(tabell, n, navn, display, bredde, type, lengde, oblig, kopi)
;

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk, popup_type,
   popup_query, sorteringsnr, beskrivelse_kort)
values
  (320101, 3201, 'VERKSIDENT', 'Verksident', 60, 'NUMBER', 22, '1', 0, null, 1, null),
  (320102, 3201, 'ANNEN_ARKIVIDENT', 'Annen Arkivident', 100, 'VARCHAR2', 100, '0', 0, null, 2, null),
  (320103, 3201, 'BEGRENS_TILGANG', 'Begrens Tilgang', 40, 'VARCHAR2', 1, '1', 0, null, 3, null),
  (320104, 3201, 'SISTE_KLASSIFIKASJON', 'Siste klassifikasjon', 60, 'NUMBER', 22, '0', 0, null, 4, null),
  (320105, 3201, 'MEDIAGRUPPE_ENHETS_ID', 'Bilde', 60, 'NUMBER', 22, '0', 0, null, 5, null),
  (320201, 3202, 'KLASSIFIKASJONS_IDENT', 'Klassifikasjon', 60, 'NUMBER', 22, '1', 0, null, 1, null),
  (320202, 3202, 'VERKSIDENT', 'Verksident', 60, 'NUMBER', 22, '1', 0, null, 2, null),
  (320203, 3202, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 2100, '0', 0, null, 3, null),
  (320204, 3202, 'MOTIV', 'Motiv', 200, 'VARCHAR2', 3000, '0', 0, null, 4, null),
  (320205, 3202, 'GRUNNFAGSILLU_INFO', 'Grunnfagsillustrasjonsinfo', 200, 'VARCHAR2', 3000, '0', 0, null, 5, null),
  (320206, 3202, 'DATERING', 'Datering', 100, 'VARCHAR2', 1000, '0', 0, null, 6, null),
  (320301, 3203, 'PERSON_ID', 'Person ID', 60, 'NUMBER', 22, '1', 0, null, 1, null),
  (320302, 3203, 'NAVN', 'Navn', 200, 'VARCHAR2', 150, '1', 0, null, 2, null),
  (320303, 3203, 'PERIODE', 'Periode', 120, 'VARCHAR2', 100, '1', 0, null, 3, null),
  (320304, 3203, 'NASJONALITET_ID', 'Nasjonalitet', 100, 'NUMBER', 22, '1', 1,
   'select nasjonalitet_id id, nasjonalitet tekst from oxa_hist_kunst.nasjonalitet order by nasjonalitet', 4, null),
  (320305, 3203, 'ER_ORGANISASJON', 'Organisasjon/Institusjon', 40, 'VARCHAR2', 1, '0', 0, null, 5, null);

insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, r from unnest(array[3001, 3002, 3003, 3101, 3102, 3103, 3201, 3202, 3203]) t,
                 unnest(array['oxa_bruker', 'oxa_kunst']) r;

-- The art history's work cards are media cards with persons of universe 2.
insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (3201, 2, 20);

-- The art collection's copy set-ups: the type carries the collection's city.
insert into oxa_metadata.kopi_oppsett__type (type_id, navn, beskrivelse, vis_utflatet) values
  (22, 'Kunstsamling, Bergen', 'Kopiering mellom kunstverk i kunstsamlingen', '1');
insert into oxa_metadata.kopi_oppsett__tabell_for_type (type_id, tabell_id) values (22, 3001), (22, 3002), (22, 3003);
insert into oxa_metadata.kopi_oppsett__oppsett (kopi_oppsett_id, type_id, navn, beskrivelse, kopi_oppsett_innhold) values
  (22, 22, 'Motiv, datering og kunstner', 'Det som går igjen i en serie',
   E'<oppsett>\r\n   <tabell navn="VERK_KLASSIFIKASJON" skjema="KUNSTSAMLING">\r\n      <felt navn="MOTIV"/>\r\n      <felt navn="DATERING"/>\r\n      <felt navn="KUNSTVERK_TYPE_ID"/>\r\n      <felt navn="SAMLING_ID"/>\r\n   </tabell>\r\n   <tabell navn="VERK_PERSON" skjema="KUNSTSAMLING">\r\n      <felt navn="PERSON_ID"/>\r\n      <felt navn="KOMMENTAR"/>\r\n   </tabell>\r\n</oppsett>\r\n');
update oxa_metadata.kopi_oppsett__type set default_oppsett_id = 22 where type_id = 22;

-- The viewers of the tables. KUNST.VERK and KUNST.KUNSTNAR of the small art schema have
-- neither the work's classification nor the art history's persons: the HTML view shows them.
delete from oxa_metadata.app__tabell_viewer
 where (tabell_id, viewer_id) in ((204, 'TOxavKunstsamlingVerk'), (201, 'TOXAV_KunsthistoriePerson'));
insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (3001, 'TOxavKunstsamlingVerk', 'OXAKUNSTSAMLING.SO', 1),
  (3101, 'TOxav_HistKunstSku_Verk', 'OXAHISTKUNSTSKU.SO', 1),
  (3201, 'TframeVerkKunsthistorie', 'OXAKUNSTHISTORIE.SO', 1),
  (3203, 'TOXAV_KunsthistoriePerson', 'OXAKUNSTHISTORIEPERSON.SO', 1),
  (3001, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (3101, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (3201, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (3203, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

reset role;
