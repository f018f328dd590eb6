-- The demo application in the metadata: applications, categories, tables, fields, keys, and
-- which roles open which tables.
set role oxa_eigar;

insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) values
  (-1, 'Alle samlingar', 'Alle tabellane i databasen; klienten opnar denne når ingen applikasjon er vald.'),
  (1, 'Fotosamlinga', 'Fotokort med fotografar, stader, teknikkar og emneord.'),
  (2, 'Kunstsamlinga', 'Kunstverk, kunstnarar og utstillingar.'),
  (3, 'Arkivet', 'Arkivdokument i seriar frå arkivskaparar.'),
  (10, 'Eksempel', 'Det vesle eksempelet med ting og eigarar.');

insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (1, 'Fotosamlinga', null, 'Fotografi og fotokort'),
  (2, 'Kunstsamlinga', null, 'Kunstverk og utstillingar'),
  (3, 'Arkivet', null, 'Arkivdokument'),
  (9, 'Eksempel', null, 'Ting og eigarar'),
  (11, 'Register', 1, 'Register for fotosamlinga'),
  (21, 'Register', 2, 'Register for kunstsamlinga'),
  (31, 'Register', 3, 'Register for arkivet');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (12,  'EKS.TING', 'Ting', 1, 'TING_ID', 0, 9, 'EKS', 'EKS.TING_SEQ', 10, 'Ting', 'Gjenstandar i eksempelsamlinga', 'TITTEL', 0),
  (40,  'EKS.EIER', 'Eigar', 1, 'EIER_ID', 1, 9, 'EKS', 'EKS.EIER_SEQ', 20, 'Eigar', 'Eigarar av ting', 'ETTERNAVN', 0),
  (101, 'FOTO.FOTOGRAF', 'Fotograf', 1, 'FOTOGRAF_ID', 1, 11, 'FOTO', 'FOTO.FOTOGRAF_SEQ', 10, 'Fotograf', 'Fotografar', 'ETTERNAVN', 0),
  (102, 'FOTO.STED', 'Stad', 1, 'STED_ID', 1, 11, 'FOTO', 'FOTO.STED_SEQ', 20, 'Stad', 'Stader der bilete er tekne', 'STADNAMN', 0),
  (103, 'FOTO.TEKNIKK', 'Fototeknikk', 2, 'TEKNIKK_ID', 1, 11, 'FOTO', 'FOTO.TEKNIKK_SEQ', 30, null, 'Teknikkar og negativtypar', 'TEKNIKK', 0),
  (104, 'FOTO.EMNEORD', 'Emneord', 2, 'EMNEORD_ID', 1, 11, 'FOTO', 'FOTO.EMNEORD_SEQ', 40, null, 'Emneord for fotokort', 'EMNEORD', 0),
  (105, 'FOTO.FOTOKORT', 'Fotokort', 1, 'FOTOKORT_ID', 0, 1, 'FOTO', 'FOTO.FOTOKORT_SEQ', 10, 'Fotokort', 'Fotokort i fotosamlinga', 'TITTEL', 1),
  (106, 'FOTO.FOTOKORT_EMNEORD', 'Emneord på fotokort', 3, null, 0, null, 'FOTO', null, 50, null, 'Koplingar mellom fotokort og emneord', null, 0),
  (201, 'KUNST.KUNSTNAR', 'Kunstnar', 1, 'KUNSTNAR_ID', 1, 21, 'KUNST', 'KUNST.KUNSTNAR_SEQ', 10, 'Kunstnar', 'Kunstnarar', 'NAMN', 0),
  (202, 'KUNST.TEKNIKK', 'Kunstteknikk', 2, 'TEKNIKK_ID', 1, 21, 'KUNST', 'KUNST.TEKNIKK_SEQ', 20, null, 'Teknikkar', 'TEKNIKK', 0),
  (203, 'KUNST.PLASSERING', 'Plassering', 2, 'PLASSERING_ID', 1, 21, 'KUNST', 'KUNST.PLASSERING_SEQ', 30, null, 'Magasin og salar', 'PLASSERING', 0),
  (204, 'KUNST.VERK', 'Kunstverk', 1, 'VERK_ID', 0, 2, 'KUNST', 'KUNST.VERK_SEQ', 10, 'Kunstverk', 'Kunstverk i samlinga', 'TITTEL', 0),
  (205, 'KUNST.UTSTILLING', 'Utstilling', 1, 'UTSTILLING_ID', 0, 2, 'KUNST', 'KUNST.UTSTILLING_SEQ', 20, 'Utstilling', 'Utstillingar', 'TITTEL', 0),
  (206, 'KUNST.VERK_UTSTILLING', 'Verk på utstilling', 3, null, 0, null, 'KUNST', null, 30, null, 'Koplingar mellom verk og utstillingar', null, 0),
  (301, 'ARKIV.ARKIVSKAPAR', 'Arkivskapar', 1, 'ARKIVSKAPAR_ID', 1, 31, 'ARKIV', 'ARKIV.ARKIVSKAPAR_SEQ', 10, 'Arkivskapar', 'Personar og verksemder som har skapt arkiva', 'NAMN', 0),
  (302, 'ARKIV.SERIE', 'Arkivserie', 1, 'SERIE_ID', 0, 3, 'ARKIV', 'ARKIV.SERIE_SEQ', 20, 'Serie', 'Seriar i arkiva', 'TITTEL', 0),
  (303, 'ARKIV.DOKUMENTTYPE', 'Dokumenttype', 2, 'DOKUMENTTYPE_ID', 1, 31, 'ARKIV', 'ARKIV.DOKUMENTTYPE_SEQ', 20, null, 'Typar dokument', 'DOKUMENTTYPE', 0),
  (304, 'ARKIV.PERSON', 'Person', 1, 'PERSON_ID', 1, 31, 'ARKIV', 'ARKIV.PERSON_SEQ', 30, 'Person', 'Avsendarar og mottakarar', 'NAMN', 0),
  (305, 'ARKIV.DOKUMENT', 'Dokument', 1, 'DOKUMENT_ID', 0, 3, 'ARKIV', 'ARKIV.DOKUMENT_SEQ', 10, 'Dokument', 'Arkivdokument', 'TITTEL', 0);

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select -1, tabell_id from oxa_metadata.skjema__tabell
union all
select case when tabell_id < 100 then 10 else tabell_id / 100 end, tabell_id from oxa_metadata.skjema__tabell;

-- Fields ---------------------------------------------------------------------------------------------

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  -- EKS.TING
  (100, 12, 'TING_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', 'Løpenummer'),
  (102, 12, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 200, '1', '0', 0, 0, null, 2, '0', 'Kva tingen er'),
  (103, 12, 'BILDE', 'Bilete', 120, 'ORDIMAGE', null, '0', '0', 0, 0, null, 3, '0', 'Bilete av tingen'),
  (104, 12, 'EIER_ID', 'Eigar', 80, 'NUMBER', 22, '0', '1', 0, 1,
   'select eier_id id, etternavn || coalesce('', '' || fornavn, '''') tekst from eks.eier order by etternavn, fornavn', 4, '0', null),
  (109, 12, 'FORRIGE_EIER_ID', 'Førre eigar', 80, 'NUMBER', 22, '0', '0', 0, 1,
   'select eier_id id, etternavn || coalesce('', '' || fornavn, '''') tekst from eks.eier order by etternavn, fornavn', 5, '0', null),
  (105, 12, 'AAR', 'År', 50, 'NUMBER', 22, '0', '1', 0, 0, null, 6, '0', 'Året tingen vart laga'),
  (106, 12, 'DATO', 'Registrert', 80, 'DATE', 7, '0', '0', 0, 0, null, 7, '0', 'Då tingen vart registrert'),
  (107, 12, 'VEKT', 'Vekt (kg)', 60, 'NUMBER', 22, '0', '0', 0, 0, null, 8, '0', null),
  (108, 12, 'KODE', 'Kode', 60, 'VARCHAR2', 20, '0', '1', 1, 2,
   'select distinct kode tekst from eks.ting where kode is not null order by kode', 9, '0', null),
  -- EKS.EIER
  (400, 40, 'EIER_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (401, 40, 'ETTERNAVN', 'Etternamn', 140, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  (402, 40, 'FORNAVN', 'Førenamn', 120, 'VARCHAR2', 60, '0', '0', 0, 0, null, 3, '0', null),
  -- FOTO.FOTOGRAF
  (10101, 101, 'FOTOGRAF_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10102, 101, 'ETTERNAVN', 'Etternamn', 140, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  (10103, 101, 'FORNAVN', 'Førenamn', 120, 'VARCHAR2', 60, '0', '0', 0, 0, null, 3, '0', null),
  (10104, 101, 'FODD_AAR', 'Fødd', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 4, '0', null),
  (10105, 101, 'DOD_AAR', 'Død', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 5, '0', null),
  (10106, 101, 'STAD', 'Verkestad', 120, 'VARCHAR2', 100, '0', '0', 0, 2,
   'select distinct stad tekst from foto.fotograf where stad is not null order by stad', 6, '0', null),
  (10107, 101, 'MERKNAD', 'Merknad', 200, 'VARCHAR2', 4000, '0', '0', 0, 0, null, 7, '0', null),
  -- FOTO.STED
  (10201, 102, 'STED_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10202, 102, 'STADNAMN', 'Stadnamn', 160, 'VARCHAR2', 100, '1', '0', 0, 0, null, 2, '0', null),
  (10203, 102, 'KOMMUNE', 'Kommune', 120, 'VARCHAR2', 60, '0', '0', 0, 2,
   'select distinct kommune tekst from foto.sted where kommune is not null order by kommune', 3, '0', null),
  (10204, 102, 'FYLKE', 'Fylke', 120, 'VARCHAR2', 60, '0', '0', 0, 2,
   'select distinct fylke tekst from foto.sted where fylke is not null order by fylke', 4, '0', null),
  -- FOTO.TEKNIKK
  (10301, 103, 'TEKNIKK_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10302, 103, 'TEKNIKK', 'Teknikk', 160, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  -- FOTO.EMNEORD
  (10401, 104, 'EMNEORD_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10402, 104, 'EMNEORD', 'Emneord', 160, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  -- FOTO.FOTOKORT
  (10501, 105, 'FOTOKORT_ID', 'Id', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10502, 105, 'REGISTRERINGSNR', 'Reg.nr.', 90, 'VARCHAR2', 20, '1', '0', 1, 0, null, 2, '0', 'Registreringsnummer, FK-nnnnnnn'),
  (10503, 105, 'TITTEL', 'Tittel', 220, 'VARCHAR2', 200, '1', '0', 0, 0, null, 3, '0', null),
  (10504, 105, 'MOTIV', 'Motiv', 260, 'VARCHAR2', 4000, '0', '1', 0, 0, null, 4, '0', 'Kva biletet viser'),
  (10505, 105, 'FOTOGRAF_ID', 'Fotograf', 140, 'NUMBER', 22, '0', '1', 0, 1,
   'select fotograf_id id, etternavn || coalesce('', '' || fornavn, '''') tekst from foto.fotograf order by etternavn, fornavn', 5, '0', null),
  (10506, 105, 'STED_ID', 'Stad', 140, 'NUMBER', 22, '0', '1', 0, 1,
   'select sted_id id, stadnamn tekst from foto.sted order by stadnamn', 6, '0', null),
  (10507, 105, 'TEKNIKK_ID', 'Teknikk', 110, 'NUMBER', 22, '0', '1', 0, 1,
   'select teknikk_id id, teknikk tekst from foto.teknikk order by teknikk', 7, '0', null),
  (10508, 105, 'AAR', 'År', 50, 'NUMBER', 22, '0', '1', 0, 0, null, 8, '0', null),
  (10509, 105, 'DATO', 'Dato', 80, 'DATE', 7, '0', '0', 0, 0, null, 9, '0', null),
  (10510, 105, 'NEGATIVNR', 'Negativnr.', 90, 'VARCHAR2', 30, '0', '0', 1, 0, null, 10, '0', null),
  (10511, 105, 'BREIDDE_CM', 'Breidd (cm)', 60, 'NUMBER', 22, '0', '1', 0, 0, null, 11, '0', null),
  (10512, 105, 'HOEGDE_CM', 'Høgd (cm)', 60, 'NUMBER', 22, '0', '1', 0, 0, null, 12, '0', null),
  (10513, 105, 'KONTROLLERT', 'Kontrollert', 50, 'VARCHAR2', 1, '1', '0', 0, 2,
   'select ''0'' tekst union all select ''1''', 13, '0', '1 når kortet er kontrollert'),
  (10514, 105, 'REGISTRERT_AV', 'Registrert av', 100, 'VARCHAR2', 128, '1', '0', 1, 0, null, 14, '0', null),
  (10515, 105, 'REGISTRERT_DATO', 'Registrert', 80, 'DATE', 7, '1', '0', 0, 0, null, 15, '0', null),
  -- FOTO.FOTOKORT_EMNEORD
  (10601, 106, 'FOTOKORT_ID', 'Fotokort', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (10602, 106, 'EMNEORD_ID', 'Emneord', 120, 'NUMBER', 22, '1', '1', 0, 1,
   'select emneord_id id, emneord tekst from foto.emneord order by emneord', 2, '0', null),
  -- KUNST.KUNSTNAR
  (20101, 201, 'KUNSTNAR_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20102, 201, 'NAMN', 'Namn', 180, 'VARCHAR2', 100, '1', '0', 0, 0, null, 2, '0', null),
  (20103, 201, 'FODD_AAR', 'Fødd', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 3, '0', null),
  (20104, 201, 'DOD_AAR', 'Død', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 4, '0', null),
  (20105, 201, 'NASJONALITET', 'Nasjonalitet', 90, 'VARCHAR2', 60, '0', '0', 0, 2,
   'select distinct nasjonalitet tekst from kunst.kunstnar where nasjonalitet is not null order by nasjonalitet', 5, '0', null),
  (20106, 201, 'LAERAR_ID', 'Lærar', 160, 'NUMBER', 22, '0', '0', 0, 1,
   'select kunstnar_id id, namn tekst from kunst.kunstnar order by namn', 6, '0', null),
  -- KUNST.TEKNIKK
  (20201, 202, 'TEKNIKK_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20202, 202, 'TEKNIKK', 'Teknikk', 160, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  -- KUNST.PLASSERING
  (20301, 203, 'PLASSERING_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20302, 203, 'PLASSERING', 'Plassering', 160, 'VARCHAR2', 100, '1', '0', 0, 0, null, 2, '0', null),
  -- KUNST.VERK
  (20401, 204, 'VERK_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20402, 204, 'INVENTARNR', 'Inventarnr.', 90, 'VARCHAR2', 30, '1', '0', 1, 0, null, 2, '0', null),
  (20403, 204, 'TITTEL', 'Tittel', 220, 'VARCHAR2', 200, '1', '0', 0, 0, null, 3, '0', null),
  (20404, 204, 'KUNSTNAR_ID', 'Kunstnar', 160, 'NUMBER', 22, '0', '1', 0, 1,
   'select kunstnar_id id, namn tekst from kunst.kunstnar order by namn', 4, '0', null),
  (20405, 204, 'DATERING', 'Datering', 90, 'VARCHAR2', 60, '0', '1', 0, 0, null, 5, '0', null),
  (20406, 204, 'AAR', 'År', 50, 'NUMBER', 22, '0', '1', 0, 0, null, 6, '0', null),
  (20407, 204, 'TEKNIKK_ID', 'Teknikk', 130, 'NUMBER', 22, '0', '1', 0, 1,
   'select teknikk_id id, teknikk tekst from kunst.teknikk order by teknikk', 7, '0', null),
  (20408, 204, 'HOEGDE_CM', 'Høgd (cm)', 60, 'NUMBER', 22, '0', '0', 0, 0, null, 8, '0', null),
  (20409, 204, 'BREIDDE_CM', 'Breidd (cm)', 60, 'NUMBER', 22, '0', '0', 0, 0, null, 9, '0', null),
  (20410, 204, 'PLASSERING_ID', 'Plassering', 100, 'NUMBER', 22, '0', '0', 0, 1,
   'select plassering_id id, plassering tekst from kunst.plassering order by plassering', 10, '0', null),
  (20411, 204, 'ERVERVA_AAR', 'Erverva', 60, 'NUMBER', 22, '0', '0', 0, 0, null, 11, '0', null),
  (20412, 204, 'BESKRIVELSE', 'Skildring', 260, 'VARCHAR2', 4000, '0', '0', 0, 0, null, 12, '1', null),
  (20413, 204, 'BILDE', 'Bilete', 120, 'ORDIMAGE', null, '0', '0', 0, 0, null, 13, '0', null),
  -- KUNST.UTSTILLING
  (20501, 205, 'UTSTILLING_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20502, 205, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 200, '1', '0', 0, 0, null, 2, '0', null),
  (20503, 205, 'FRA_DATO', 'Frå', 80, 'DATE', 7, '0', '0', 0, 0, null, 3, '0', null),
  (20504, 205, 'TIL_DATO', 'Til', 80, 'DATE', 7, '0', '0', 0, 0, null, 4, '0', null),
  -- KUNST.VERK_UTSTILLING
  (20601, 206, 'VERK_ID', 'Verk', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (20602, 206, 'UTSTILLING_ID', 'Utstilling', 160, 'NUMBER', 22, '1', '0', 0, 1,
   'select utstilling_id id, tittel tekst from kunst.utstilling order by fra_dato', 2, '0', null),
  -- ARKIV.ARKIVSKAPAR
  (30101, 301, 'ARKIVSKAPAR_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (30102, 301, 'NAMN', 'Namn', 200, 'VARCHAR2', 200, '1', '0', 0, 0, null, 2, '0', null),
  (30103, 301, 'SKAPARTYPE', 'Type', 90, 'VARCHAR2', 30, '0', '0', 0, 2,
   'select ''Person'' tekst union all select ''Verksemd'' union all select ''Organisasjon'' union all select ''Offentleg''', 3, '0', null),
  -- ARKIV.SERIE
  (30201, 302, 'SERIE_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (30202, 302, 'ARKIVSKAPAR_ID', 'Arkivskapar', 180, 'NUMBER', 22, '1', '1', 0, 1,
   'select arkivskapar_id id, namn tekst from arkiv.arkivskapar order by namn', 2, '0', null),
  (30203, 302, 'SIGNATUR', 'Signatur', 60, 'VARCHAR2', 30, '1', '0', 1, 0, null, 3, '0', null),
  (30204, 302, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 200, '1', '0', 0, 0, null, 4, '0', null),
  -- ARKIV.DOKUMENTTYPE
  (30301, 303, 'DOKUMENTTYPE_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (30302, 303, 'DOKUMENTTYPE', 'Dokumenttype', 160, 'VARCHAR2', 60, '1', '0', 0, 0, null, 2, '0', null),
  -- ARKIV.PERSON
  (30401, 304, 'PERSON_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (30402, 304, 'NAMN', 'Namn', 160, 'VARCHAR2', 100, '1', '0', 0, 0, null, 2, '0', null),
  (30403, 304, 'STAD', 'Stad', 120, 'VARCHAR2', 100, '0', '0', 0, 2,
   'select distinct stad tekst from arkiv.person where stad is not null order by stad', 3, '0', null),
  -- ARKIV.DOKUMENT
  (30501, 305, 'DOKUMENT_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (30502, 305, 'SERIE_ID', 'Serie', 160, 'NUMBER', 22, '1', '1', 0, 1,
   'select s.serie_id id, a.namn || '' '' || s.signatur || '' '' || s.tittel tekst from arkiv.serie s join arkiv.arkivskapar a using (arkivskapar_id) order by 2', 2, '0', null),
  (30503, 305, 'DOKUMENTTYPE_ID', 'Type', 110, 'NUMBER', 22, '0', '1', 0, 1,
   'select dokumenttype_id id, dokumenttype tekst from arkiv.dokumenttype order by dokumenttype', 3, '0', null),
  (30504, 305, 'TITTEL', 'Tittel', 240, 'VARCHAR2', 200, '1', '0', 0, 0, null, 4, '0', null),
  (30505, 305, 'DATO', 'Dato', 80, 'DATE', 7, '0', '0', 0, 0, null, 5, '0', null),
  (30506, 305, 'AVSENDAR_ID', 'Avsendar', 150, 'NUMBER', 22, '0', '0', 0, 1,
   'select person_id id, namn tekst from arkiv.person order by namn', 6, '0', null),
  (30507, 305, 'MOTTAKAR_ID', 'Mottakar', 150, 'NUMBER', 22, '0', '0', 0, 1,
   'select person_id id, namn tekst from arkiv.person order by namn', 7, '0', null),
  (30508, 305, 'SIDETAL', 'Sider', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 8, '0', null),
  (30509, 305, 'INNHALD', 'Innhald', 260, 'CLOB', null, '0', '0', 0, 0, null, 9, '1', 'Avskrift av dokumentet');

-- Pictures of things are shown as thumbnails of at most 128 by 128 pixels.
insert into oxa_metadata.oxa__image_format (name, height, width) values
  ('16x16', 16, 16), ('32x32', 32, 32), ('128x128', 128, 128);
insert into oxa_metadata.skjema__bilde_felt (felt_id, format, maks_bredde, maks_hoyde) values
  (103, '128x128', 128, 128), (20413, '128x128', 128, 128);

-- Foreign keys ---------------------------------------------------------------------------------------
-- A link table is reached from the object it belongs to (BRUK_INVERS), and leads on to what it
-- links to.

insert into oxa_metadata.skjema__fremmed_nokkel
  (nokkel_id, navn, display_navn, fra_tabell_id, til_tabell_id, bruk_invers, felt_par) values
  (1, 'TING_EIER', 'Eigar', 12, 40, '0', 'EIER_ID#EIER_ID#'),
  (2, 'TING_FORRIGE_EIER', 'Førre eigar', 12, 40, '0', 'FORRIGE_EIER_ID#EIER_ID#'),
  (10, 'FOTOKORT_FOTOGRAF', 'Fotograf', 105, 101, '0', 'FOTOGRAF_ID#FOTOGRAF_ID#'),
  (11, 'FOTOKORT_STED', 'Stad', 105, 102, '0', 'STED_ID#STED_ID#'),
  (12, 'FOTOKORT_TEKNIKK', 'Teknikk', 105, 103, '0', 'TEKNIKK_ID#TEKNIKK_ID#'),
  (13, 'FOTOKORT_EMNEORD_FOTOKORT', 'Emneord', 106, 105, '1', 'FOTOKORT_ID#FOTOKORT_ID#'),
  (14, 'FOTOKORT_EMNEORD_EMNEORD', 'Emneord', 106, 104, '0', 'EMNEORD_ID#EMNEORD_ID#'),
  (20, 'VERK_KUNSTNAR', 'Kunstnar', 204, 201, '0', 'KUNSTNAR_ID#KUNSTNAR_ID#'),
  (21, 'VERK_TEKNIKK', 'Teknikk', 204, 202, '0', 'TEKNIKK_ID#TEKNIKK_ID#'),
  (22, 'VERK_PLASSERING', 'Plassering', 204, 203, '0', 'PLASSERING_ID#PLASSERING_ID#'),
  (23, 'KUNSTNAR_LAERAR', 'Lærar', 201, 201, '0', 'LAERAR_ID#KUNSTNAR_ID#'),
  (24, 'VERK_UTSTILLING_VERK', 'Utstillingar', 206, 204, '1', 'VERK_ID#VERK_ID#'),
  (25, 'VERK_UTSTILLING_UTSTILLING', 'Utstilling', 206, 205, '0', 'UTSTILLING_ID#UTSTILLING_ID#'),
  (30, 'SERIE_ARKIVSKAPAR', 'Arkivskapar', 302, 301, '0', 'ARKIVSKAPAR_ID#ARKIVSKAPAR_ID#'),
  (31, 'DOKUMENT_SERIE', 'Serie', 305, 302, '0', 'SERIE_ID#SERIE_ID#'),
  (32, 'DOKUMENT_DOKUMENTTYPE', 'Dokumenttype', 305, 303, '0', 'DOKUMENTTYPE_ID#DOKUMENTTYPE_ID#'),
  (33, 'DOKUMENT_AVSENDAR', 'Avsendar', 305, 304, '0', 'AVSENDAR_ID#PERSON_ID#'),
  (34, 'DOKUMENT_MOTTAKAR', 'Mottakar', 305, 304, '0', 'MOTTAKAR_ID#PERSON_ID#');

-- Roles ------------------------------------------------------------------------------------------------

insert into oxa_metadata.skjema__rolle_for_appl (rolle) values ('oxa_bruker'), ('oxa_admin'), ('developer');
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select tabell_id,
       case skjema when 'EKS' then 'oxa_eks' when 'FOTO' then 'oxa_foto'
                   when 'KUNST' then 'oxa_kunst' when 'ARKIV' then 'oxa_arkiv' end
  from oxa_metadata.skjema__tabell;

-- Photo cards and art works carry pictures of persons of their own person universe.
insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values
  (105, 1, 10), (204, 2, 20);

-- The administrator may run statements in the SQL window without the developer role too.
insert into oxa_metadata.sql_vindu_tilgang (usr, kan_oppdatere) values ('ADMINISTRATOR', 1), ('REGISTRATOR', 0);
