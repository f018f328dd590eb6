-- The system's own tables in the demo: the text strings and their translations, and the two case
-- logs, under the category "System" with their viewers, and enough rows to browse.
set role oxa_eigar;

-- Texts and translations ---------------------------------------------------------------------------

insert into oxa_translation.languages (lang_code, lang_name_id, display) values
  ('NOR', 'SPRAAK_NORSK', '1'), ('NYN', 'SPRAAK_NYNORSK', '1'), ('ENG', 'SPRAAK_ENGELSK', '1'),
  ('SWE', 'SPRAAK_SVENSK', '1'), ('DAN', 'SPRAAK_DANSK', '0');
insert into oxa_translation.string_categories (category) values
  ('Etikett'), ('Feilmelding'), ('Meny'), ('Melding'), ('Språk');

insert into oxa_translation.strings (id, default_lang_code, category, owner, exception_number, creator)
select s.id, 'NOR', s.category, 'OXA', s.exception_number, 'ADMINISTRATOR'
  from (values
    ('SPRAAK_NORSK', 'Språk', null), ('SPRAAK_NYNORSK', 'Språk', null), ('SPRAAK_ENGELSK', 'Språk', null),
    ('SPRAAK_SVENSK', 'Språk', null), ('SPRAAK_DANSK', 'Språk', null),
    ('MENY_FIL', 'Meny', null), ('MENY_REDIGER', 'Meny', null), ('MENY_VIS', 'Meny', null),
    ('MENY_VINDU', 'Meny', null), ('MENY_HJELP', 'Meny', null), ('MENY_AVSLUTT', 'Meny', null),
    ('ETIKETT_TITTEL', 'Etikett', null), ('ETIKETT_DATERING', 'Etikett', null),
    ('ETIKETT_FOTOGRAF', 'Etikett', null), ('ETIKETT_STED', 'Etikett', null),
    ('ETIKETT_EMNEORD', 'Etikett', null), ('ETIKETT_KUNSTNAR', 'Etikett', null),
    ('ETIKETT_TEKNIKK', 'Etikett', null), ('ETIKETT_MERKNAD', 'Etikett', null),
    ('MELDING_LAGRET', 'Melding', null), ('MELDING_SLETTET', 'Melding', null),
    ('MELDING_INGEN_TREFF', 'Melding', null), ('MELDING_VENT', 'Melding', null),
    ('FEIL_INGEN_TILGANG', 'Feilmelding', 20001), ('FEIL_LAAST', 'Feilmelding', 20002),
    ('FEIL_MANGLER_TITTEL', 'Feilmelding', 20003), ('FEIL_UGYLDIG_DATO', 'Feilmelding', 20004),
    ('FEIL_FINNES_IKKE', 'Feilmelding', 20005), ('FEIL_TILKOBLING', 'Feilmelding', 20006),
    ('FEIL_FULL_DISK', 'Feilmelding', 20007)
  ) s(id, category, exception_number);

insert into oxa_translation.translations (id, lang_code, string, creator)
select t.id, t.lang_code, t.string, 'ADMINISTRATOR'
  from (values
    ('SPRAAK_NORSK', 'NOR', 'Norsk (bokmål)'), ('SPRAAK_NORSK', 'ENG', 'Norwegian (Bokmål)'),
    ('SPRAAK_NYNORSK', 'NOR', 'Norsk (nynorsk)'), ('SPRAAK_NYNORSK', 'ENG', 'Norwegian (Nynorsk)'),
    ('SPRAAK_ENGELSK', 'NOR', 'Engelsk'), ('SPRAAK_ENGELSK', 'ENG', 'English'),
    ('SPRAAK_SVENSK', 'NOR', 'Svensk'), ('SPRAAK_SVENSK', 'SWE', 'Svenska'),
    ('SPRAAK_DANSK', 'NOR', 'Dansk'), ('SPRAAK_DANSK', 'DAN', 'Dansk'),
    ('MENY_FIL', 'NOR', '&Fil'), ('MENY_FIL', 'NYN', '&Fil'), ('MENY_FIL', 'ENG', '&File'), ('MENY_FIL', 'SWE', '&Arkiv'),
    ('MENY_REDIGER', 'NOR', '&Rediger'), ('MENY_REDIGER', 'NYN', '&Rediger'), ('MENY_REDIGER', 'ENG', '&Edit'),
    ('MENY_VIS', 'NOR', '&Vis'), ('MENY_VIS', 'ENG', '&View'), ('MENY_VIS', 'SWE', '&Visa'),
    ('MENY_VINDU', 'NOR', 'V&indu'), ('MENY_VINDU', 'ENG', '&Window'),
    ('MENY_HJELP', 'NOR', '&Hjelp'), ('MENY_HJELP', 'ENG', '&Help'), ('MENY_HJELP', 'SWE', '&Hjälp'),
    ('MENY_AVSLUTT', 'NOR', '&Avslutt'), ('MENY_AVSLUTT', 'ENG', 'E&xit'),
    ('ETIKETT_TITTEL', 'NOR', 'Tittel'), ('ETIKETT_TITTEL', 'ENG', 'Title'),
    ('ETIKETT_DATERING', 'NOR', 'Datering'), ('ETIKETT_DATERING', 'NYN', 'Datering'), ('ETIKETT_DATERING', 'ENG', 'Dating'),
    ('ETIKETT_FOTOGRAF', 'NOR', 'Fotograf'), ('ETIKETT_FOTOGRAF', 'ENG', 'Photographer'),
    ('ETIKETT_STED', 'NOR', 'Sted'), ('ETIKETT_STED', 'NYN', 'Stad'), ('ETIKETT_STED', 'ENG', 'Place'),
    ('ETIKETT_EMNEORD', 'NOR', 'Emneord'), ('ETIKETT_EMNEORD', 'ENG', 'Subject'),
    ('ETIKETT_KUNSTNAR', 'NOR', 'Kunstner'), ('ETIKETT_KUNSTNAR', 'NYN', 'Kunstnar'), ('ETIKETT_KUNSTNAR', 'ENG', 'Artist'),
    ('ETIKETT_TEKNIKK', 'NOR', 'Teknikk'), ('ETIKETT_TEKNIKK', 'ENG', 'Technique'),
    ('ETIKETT_MERKNAD', 'NOR', 'Merknad'), ('ETIKETT_MERKNAD', 'ENG', 'Remark'),
    ('MELDING_LAGRET', 'NOR', 'Endringene er lagret.'), ('MELDING_LAGRET', 'ENG', 'The changes have been saved.'),
    ('MELDING_SLETTET', 'NOR', 'Objektet er slettet.'), ('MELDING_SLETTET', 'ENG', 'The object has been deleted.'),
    ('MELDING_INGEN_TREFF', 'NOR', 'Søket ga ingen treff.'), ('MELDING_INGEN_TREFF', 'ENG', 'The search found nothing.'),
    ('MELDING_VENT', 'NOR', 'Vent litt ...'), ('MELDING_VENT', 'ENG', 'Please wait ...'),
    ('FEIL_INGEN_TILGANG', 'NOR', 'Du har ikke tilgang til denne tabellen.'),
    ('FEIL_INGEN_TILGANG', 'ENG', 'You have no access to this table.'),
    ('FEIL_LAAST', 'NOR', 'Objektet er låst av en annen bruker.'), ('FEIL_LAAST', 'ENG', 'The object is locked by another user.'),
    ('FEIL_MANGLER_TITTEL', 'NOR', 'Objektet må ha en tittel.'), ('FEIL_MANGLER_TITTEL', 'ENG', 'The object needs a title.'),
    ('FEIL_UGYLDIG_DATO', 'NOR', 'Datoen er ugyldig.'), ('FEIL_UGYLDIG_DATO', 'ENG', 'The date is not valid.'),
    ('FEIL_FINNES_IKKE', 'NOR', 'Objektet finnes ikke lenger.'), ('FEIL_FINNES_IKKE', 'ENG', 'The object no longer exists.'),
    ('FEIL_TILKOBLING', 'NOR', 'Forbindelsen til databasen er brutt.'),
    ('FEIL_TILKOBLING', 'ENG', 'The connection to the database was lost.'),
    ('FEIL_FULL_DISK', 'NOR', 'Det er ikke plass igjen på disken.'), ('FEIL_FULL_DISK', 'ENG', 'The disk is full.')
  ) t(id, lang_code, string);

-- Case logs --------------------------------------------------------------------------------------------

insert into oxa_system.systemsak
  (innmeldtdato, objekter, ansvarlig, prioritering, status, statusdato, kategori, beskrivelse, forslag, losning,
   losningsdato, kommentar_bruker, kommentar_bruker_dato, kommentar_faglig, kommentar_utvikler)
select date '2024-01-08' + (n * 9),
       (array['Søkebildet', 'Fotokort', 'Kunstverk', 'Utskrift', 'Bildeopplasting', 'Lister'])[1 + n % 6],
       (array['Utvikler', 'Fagansvarlig', 'Brukerstøtte'])[1 + n % 3],
       1 + n % 5,
       (array['Ny', 'Bug', 'Under arbeid', 'OK', 'Avvist'])[1 + n % 5],
       date '2024-01-08' + (n * 9) + 3,
       (array['Feil', 'Ønske', 'Spørsmål', 'Ytelse'])[1 + n % 4],
       format('Sak %s: %s', n, (array['Søket henger når mange rader hentes.', 'Bildet vises ikke i fotokortet.',
               'Utskriften klipper av den siste kolonnen.', 'Ønsker å kunne sortere på dato.',
               'Feilmelding ved lagring av tom tittel.', 'Listen blir borte etter omstart.'])[1 + n % 6]),
       case when n % 2 = 0 then 'Forslag: se på spørringen og legg inn en indeks.' end,
       case when n % 5 = 3 then 'Rettet i neste versjon.' end,
       case when n % 5 = 3 then date '2024-01-08' + (n * 9) + 20 end,
       'Skjer hver gang jeg søker i fotokortene.', date '2024-01-08' + (n * 9) + 1,
       case when n % 3 = 0 then 'Viktig for registreringen.' end,
       case when n % 4 = 0 then 'Kan gjenskapes i testbasen.' end
  from generate_series(1, 32) n;

insert into museumsystem.systemsak
  (gjenstander, beskrivelse, forslag, losning, prioritering, status, innmeldtdato, losningsdato, statusdato,
   kategori, ansvarlig, pelkonkommentar, pelkonkommentardato, holvkommentar, talmekkommentar)
select (array['Gjenstandsregistrering', 'Fotoregistrering', 'Utlån', 'Magasinoversikt', 'Eksport'])[1 + n % 5],
       format('Museumssak %s: %s', n, (array['Feltet for datering godtar ikke årstall før 1000.',
               'Eksporten mangler bildefilene.', 'Utlånsavtalen skrives ut uten logo.',
               'Magasinplassering kan ikke endres for flere gjenstander samtidig.',
               'Søk på materiale gir for mange treff.'])[1 + n % 5]),
       case when n % 3 = 0 then 'Legg til et eget felt for dette.' end,
       case when n % 4 = 1 then 'Løst i versjon 4.2.' end,
       1 + n % 3,
       (array['Ny', 'Under arbeid', 'Løst', 'Avvist'])[1 + n % 4],
       date '2024-02-01' + (n * 7),
       case when n % 4 = 1 then date '2024-02-01' + (n * 7) + 14 end,
       date '2024-02-01' + (n * 7) + 2,
       (array['Feil', 'Ønske', 'Spørsmål'])[1 + n % 3],
       (array['DOK', 'IKT', 'MAG', 'FOTO', 'BRGR'])[1 + n % 5],
       'Meldt fra museet.', date '2024-02-01' + (n * 7) + 1,
       case when n % 2 = 0 then 'Sett på i dokumentasjonsseksjonen.' end,
       case when n % 3 = 0 then 'Leverandøren ser på saken.' end
  from generate_series(1, 31) n;

-- Metadata -----------------------------------------------------------------------------------------------

insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) values
  (95, 'System', 'Systemets egne tabeller: tekster med oversettelser og sakslogger.');
insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (95, 'System', null, 'Tekster, oversettelser og systemsaker');

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (901, 'OXA_TRANSLATION.V_OXA_TRANS_STRINGS', 'Tekster', 1, 'ID', 0, 95, 'OXA_TRANSLATION', null, 10,
   'Tekst', 'Programmets tekster med oversettelser', 'ID', 0),
  (911, 'OXA_SYSTEM.SYSTEMSAK', 'Systemsaker', 1, 'SAKSNR', 0, 95, 'OXA_SYSTEM', 'OXA_SYSTEM.SYSTEMSAK_SEQ', 20,
   'Systemsak', 'Saksloggen for systemet', 'BESKRIVELSE', 0),
  (921, 'MUSEUMSYSTEM.SYSTEMSAK', 'Museumssystemsaker', 1, 'SAKSNR', 0, 95, 'MUSEUMSYSTEM',
   'MUSEUMSYSTEM.SYSTEMSAK_SEQ', 30, 'Museumssak', 'Saksloggen for museumssystemet', 'BESKRIVELSE', 0);

-- Their icons: a speech bubble for the texts, a clipboard for each case log (PNG, drawn with the
-- shapes of db/tools/make_symbols.py).
update oxa_metadata.skjema__tabell set ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAbklEQVR42mNgoAbQ6OlpIAcjG/CfHIxigPOsWf/jVq4kCoPUYhgAkphy7BhRGKQWwwCKvZC9YcP/k48eEYVBaqnvgoBFi4gOA5Ba6scCpV5wgOICJAUFSOJYMbYknQDVnEBunugnWzPUAAMGegMAJdt/ivxankgAAAAASUVORK5CYII=', 'base64'), ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAApUlEQVR42mNgGAWDBWj09OynJ8bmgP/0xKMOwOuAtn37/k85doyqGGQm0Q749OPHf2oDkJmjaWDoOGDh2bP/Tz56RFUMMpNoB1x/+ZLqiRBk5mgaGDoOACUaagOQmUQ7YN2VK1TPBSAzR9PAoHdAAxa8HocB/TjUE42JbSc2YLE8gd4N1YGxHOqA+wNpucCAWQ51gMOAWQ51QMGAWQ6LgtH+Ij0AANDdxH2Nm8wtAAAAAElFTkSuQmCC', 'base64') where tabell_id = 901;
update oxa_metadata.skjema__tabell set ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAtUlEQVR42mNgoAXQ0DFxAOL/aNgBr6aeKKMGIP4PwsV+RuiawWIweZBarAbMyvf5f2zNDLwYpAanASubU/8TAiA1ZBmw7uKm/3de3yPPgItPL/+PXZz2//OPL6QbANIE0gwyhCgvvPj08v/ReyfgBjRsb/+/6NQK4sMAZEDQ3Giwf0EGZa4qJD0QQZpBzgZhEJusWNh1Yy8YUy0aiTJgUWXE/0fXzuDFIDU4DUBK64RwA9VyLgBu7dFm+NFrQgAAAABJRU5ErkJggg==', 'base64'), ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABKUlEQVR42mNgGAUkAA0dkwYg/k8AN1BsUU+UkQM2bGNqMp+QA0BqcOknxQH/seEoZ2NCvgerwaWfYgekeRr/d7QwwYtBamjmAEoxyQ5Y2Zz6n1IAMmPUAXR3wK4be/+/+PRyYByw7uKm/27TAv6XbKihvwNAvg6aGw12wMWnl+nvgMxVhWDLpx+ZS/80sOjUCrDlIEfQPRGCghtkOSj477y+R18HfP7x5X/s4jSwA0AJkCbZEBSn2HwHAt17J6Gkepo4ABa/IEeAfAwDR++dwCpOkyiA+RSUyECWIWc5kENoXhKCLIVls4bt7eAgR89yNC+KkRMcCIPYuIKeZrkAlBBhQY8tUdKlMgLFPzGWj7YHhr4DZuX7/D+2ZgZFGGTG0G0VD5gDRhQAAMlOCQXgDGE7AAAAAElFTkSuQmCC', 'base64') where tabell_id = 911;
update oxa_metadata.skjema__tabell set ikon_lite = decode('iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAtUlEQVR42mNgoAXQ0DFxAOL/aNgBr6YKt2kNQPwfhFMc6tA1g8Vg8iC1WA3ojF38f8+iU3gxSA1OA2aVbPhPCIDUkGXAuoub/t95fY88Ay4+vfw/dnHa/88/vpBuAEgTSDPIEKK88OLTy/9H752AG9Cwvf3/olMriA8DkAFBc6PB/gUZlLmqkPRABGkGORuEQWyyYmHXjb1gTLVoJMqAiZmr/t+9+BQvBqnBaQBSWieEG6iWcwEmq+CAuOldcAAAAABJRU5ErkJggg==', 'base64'), ikon_stort = decode('iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABKUlEQVR42mNgGAUkAA0dkwYg/k8AN1BsUYXbNAds2MLQYz4hB4DU4NJPigP+Y8MBlqmEfA9Wg0s/xQ6Isin8b2PkgxeD1NDMAZRikh0wq2TDf0oByIxRB9DdAbtu7P3/4tPLgXHAuoub/rtNC/hfsqGG/g4A+TpobjTYARefXqa/AzJXFYItn35kLv3TwKJTK8CWgxxB90QICm6Q5aDgv/P6Hn0d8PnHl/+xi9PADgAlQJpkQ1CcYvMdCHTvnYSS6mniAFj8ghwB8jEMHL13Aqs4TaIA5lNQIgNZhpzlQA6heUkIshSWzRq2t4ODHD3L0bwoRk5wIAxi4wp6muUCUEKEBT22REmXyggU/8RYPtoeGPoO6Ixd/H/PolMUYZAZQ7dVPGAOGFEAAGFVPvP5o9k1AAAAAElFTkSuQmCC', 'base64') where tabell_id = 921;

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values
  (-1, 901), (-1, 911), (-1, 921), (95, 901), (95, 911), (95, 921);

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk, popup_type,
   popup_query, sorteringsnr, beskrivelse_kort)
values
  (90101, 901, 'ID', 'ID', 160, 'VARCHAR2', 50, '1', 0, null, 1, 'Tekstens id'),
  (90102, 901, 'DEFAULT_LANG_CODE', 'Standardspråk', 60, 'VARCHAR2', 3, '1', 2,
   'select lang_code tekst from oxa_translation.v_oxa_trans_languages order by 1', 2, null),
  (90103, 901, 'CATEGORY', 'Kategori', 100, 'VARCHAR2', 50, '1', 2,
   'select category tekst from oxa_translation.v_oxa_trans_string_categories order by 1', 3, null),
  (90104, 901, 'OWNER', 'Eier', 80, 'VARCHAR2', 100, '0', 0, null, 4, null),
  (90105, 901, 'EXCEPTION_NUMBER', 'Feilnummer', 60, 'NUMBER', 22, '0', 0, null, 5, null),
  (90106, 901, 'CREATOR', 'Opprettet av', 100, 'VARCHAR2', 30, '0', 0, null, 6, null),

  (91101, 911, 'SAKSNR', 'Saksnr.', 50, 'NUMBER', 22, '1', 0, null, 1, 'Sakens nummer'),
  (91102, 911, 'INNMELDTDATO', 'Innmeldt, dato', 80, 'DATE', 7, '0', 0, null, 2, null),
  (91103, 911, 'OBJEKTER', 'Objekter', 150, 'VARCHAR2', 2000, '0', 0, null, 3, null),
  (91104, 911, 'ANSVARLIG', 'Ansvarlig', 80, 'VARCHAR2', 20, '0', 2,
   'select distinct ansvarlig tekst from oxa_system.systemsak where ansvarlig is not null order by 1', 4, null),
  (91105, 911, 'PRIORITERING', 'Prioritering', 50, 'NUMBER', 22, '0', 0, null, 5, null),
  (91106, 911, 'STATUS', 'Status', 80, 'VARCHAR2', 20, '0', 2,
   'select distinct status tekst from oxa_system.systemsak where status is not null order by 1', 6, null),
  (91107, 911, 'STATUSDATO', 'Status, dato', 80, 'DATE', 7, '0', 0, null, 7, 'Dato for når status sist ble endret'),
  (91108, 911, 'VARIANT_AV', 'Variant av', 50, 'NUMBER', 22, '0', 0, null, 8, null),
  (91109, 911, 'KATEGORI', 'Kategori', 80, 'VARCHAR2', 30, '0', 2,
   'select distinct kategori tekst from oxa_system.systemsak where kategori is not null order by 1', 9, null),
  (91110, 911, 'BESKRIVELSE', 'Beskrivelse', 250, 'VARCHAR2', 4000, '0', 0, null, 10, null),
  (91111, 911, 'FORSLAG', 'Forslag', 200, 'VARCHAR2', 4000, '0', 0, null, 11, null),
  (91112, 911, 'LOSNING', 'Løsning', 200, 'VARCHAR2', 4000, '0', 0, null, 12, null),
  (91113, 911, 'LOSNINGSDATO', 'Løsning, dato', 80, 'DATE', 7, '0', 0, null, 13, null),
  (91114, 911, 'KOMMENTAR_BRUKER', 'Kommentar, Bruker', 200, 'VARCHAR2', 4000, '0', 0, null, 14, null),
  (91115, 911, 'KOMMENTAR_BRUKER_DATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 15, null),
  (91116, 911, 'KOMMENTAR_FAGLIG', 'Kommentar, Faglig', 200, 'VARCHAR2', 4000, '0', 0, null, 16, null),
  (91117, 911, 'KOMMENTAR_FAGLIG_DATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 17, null),
  (91118, 911, 'KOMMENTAR_UTVIKLER', 'Kommentar, Utvikler', 200, 'VARCHAR2', 4000, '0', 0, null, 18, null),
  (91119, 911, 'KOMMENTAR_UTVIKLER_DATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 19, null),

  (92101, 921, 'SAKSNR', 'Saksnr.', 50, 'NUMBER', 22, '1', 0, null, 1, 'Sakens nummer'),
  (92102, 921, 'GJENSTANDER', 'Gjenstander', 150, 'VARCHAR2', 2000, '0', 0, null, 2, null),
  (92103, 921, 'BESKRIVELSE', 'Beskrivelse', 250, 'VARCHAR2', 4000, '0', 0, null, 3, null),
  (92104, 921, 'FORSLAG', 'Forslag', 200, 'VARCHAR2', 4000, '0', 0, null, 4, null),
  (92105, 921, 'LOSNING', 'Løsning', 200, 'VARCHAR2', 4000, '0', 0, null, 5, null),
  (92106, 921, 'PRIORITERING', 'Prioritering', 50, 'NUMBER', 22, '0', 0, null, 6, null),
  (92107, 921, 'STATUS', 'Status', 80, 'VARCHAR2', 20, '0', 0, null, 7, null),
  (92108, 921, 'INNMELDTDATO', 'Innmeldt, dato', 80, 'DATE', 7, '0', 0, null, 8, null),
  (92109, 921, 'LOSNINGSDATO', 'Løsning, dato', 80, 'DATE', 7, '0', 0, null, 9, null),
  (92110, 921, 'STATUSDATO', 'Status, dato', 80, 'DATE', 7, '0', 0, null, 10, 'Dato for når status sist ble endret'),
  (92111, 921, 'KATEGORI', 'Kategori', 80, 'VARCHAR2', 30, '0', 0, null, 11, null),
  (92112, 921, 'ANSVARLIG', 'Ansvarlig', 60, 'VARCHAR2', 20, '0', 0, null, 12, null),
  (92113, 921, 'VARIANT_AV', 'Variant av', 50, 'NUMBER', 22, '0', 0, null, 13, null),
  (92114, 921, 'PELKONKOMMENTAR', 'Kommentar, Pelkon', 200, 'VARCHAR2', 2000, '0', 0, null, 14, null),
  (92115, 921, 'PELKONKOMMENTARDATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 15, null),
  (92116, 921, 'HOLVKOMMENTAR', 'Kommentar, Holvar', 200, 'VARCHAR2', 2000, '0', 0, null, 16, null),
  (92117, 921, 'HOLVKOMMENTARDATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 17, null),
  (92118, 921, 'TALMEKKOMMENTAR', 'Kommentar, Talmek', 200, 'VARCHAR2', 2000, '0', 0, null, 18, null),
  (92119, 921, 'TALMEKKOMMENTARDATO', 'Dato', 80, 'DATE', 7, '0', 0, null, 19, null);

-- Everyone with the user role reads them; the administrator role writes them.
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, r from unnest(array[901, 911, 921]) t, unnest(array['oxa_bruker', 'oxa_admin']) r;

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (901, 'TOXATranslationViewer', 'OXATRANSLATIONPACKAGE.SO', 1),
  (911, 'TOXAV_SystemSak', 'OXASYSTEMSAKPACKAGE.SO', 1),
  (921, 'TOXAV_MuseumSystemSak', 'OXAMUSEUMSYSTEMSAKPACKAGE.SO', 1),
  (901, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (911, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (921, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

reset role;
