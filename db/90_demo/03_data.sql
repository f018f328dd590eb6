-- The demo's registers and objects (the photo cards come in 04_fotokort.sql).
set role oxa_eigar;

-- EKS ---------------------------------------------------------------------------------------------

insert into eks.eier (eier_id, etternavn, fornavn) values
  (1, 'Olsen', 'Kari'), (2, 'Hansen', 'Per'), (3, 'Hanssen', 'Ola'), (4, 'O''Neil', 'Sean'),
  (5, 'Aasen', 'Ingrid'), (6, 'Pedersen', 'Nils'), (7, 'Olsvik', 'Marit'), (8, 'Larsen', 'Liv'),
  (9, 'Petersen', 'Anne'), (10, 'Åsen', 'Tor'), (11, 'Kristiansen', 'Solveig'),
  (12, 'Christiansen', 'Håkon'), (13, 'Berg', 'Astrid'), (14, 'Dahl', 'Ragnhild');

insert into eks.ting (ting_id, tittel, eier_id, forrige_eier_id, aar, dato, vekt, kode) values
  (1, 'Sverd', 1, 2, 1350, '1998-05-12', 1.5, 'V-100'),
  (2, 'Øks', 2, null, 1420, '1998-06-01', 2.25, 'V-101'),
  (3, 'Brudekrone', 3, 1, 1810, '2001-01-01', 0.4, 'S-200'),
  (4, 'Drikkehorn', 4, null, 1650, '2001-03-15', 0.8, 'K-300'),
  (5, 'Ambar', 5, 10, 1760, '2002-09-30', 3.1, 'K-301'),
  (6, 'Rokk', 6, 9, 1840, '2003-11-11', 6.0, 'R-400'),
  (7, 'Kiste', 7, null, 1799, '2004-02-29', 24.5, 'R-401'),
  (8, 'Sølvskei', 8, 11, 1905, '2005-07-17', 0.05, 'S-201'),
  (9, 'Bunadssølje', 9, 12, 1880, '2005-07-18', 0.12, 'S-202'),
  (10, 'Ljosestake', 10, null, 1700, '2006-12-24', 1.2, 'K-302'),
  (11, 'Kubbestol', 11, 3, 1820, '2007-04-01', 8.0, 'R-402'),
  (12, 'Tine', 12, null, 1870, '2008-08-08', 0.9, 'K-303'),
  (13, 'Vevstol', 13, 14, 1790, '2009-10-10', 55.0, 'R-403'),
  (14, 'Kvernstein', 14, null, 1600, '2010-01-20', 120.0, 'R-404'),
  (15, 'Spydspiss', 1, null, 950, '2011-06-06', 0.3, 'V-102'),
  (16, 'Ølbolle', 2, 5, 1780, '2012-05-17', 1.1, 'K-304'),
  (17, 'Rosemalt skrin', 3, null, 1830, '2013-03-03', 2.0, 'K-305'),
  (18, 'Salmebok', null, 6, 1852, '2014-09-09', 0.7, 'B-500'),
  (19, 'Bryllaupsbeger', 4, null, 1744, '2015-11-30', 0.6, 'S-203'),
  (20, 'Smørform', 5, 7, 1890, '2016-02-14', 0.35, 'K-306');

-- FOTO registers ---------------------------------------------------------------------------------

insert into foto.fotograf (fotograf_id, etternavn, fornavn, fodd_aar, dod_aar, stad) values
  (1, 'Hansen', 'Marius', 1851, 1927, 'Bergen'),
  (2, 'Olsen', 'Kristine', 1862, 1941, 'Voss'),
  (3, 'Lunde', 'Johannes', 1870, 1948, 'Sogndal'),
  (4, 'Brekke', 'Sigrid', 1875, 1960, 'Odda'),
  (5, 'Haugland', 'Peder', 1868, 1935, 'Stord'),
  (6, 'Nesheim', 'Anna', 1881, 1969, 'Førde'),
  (7, 'Rygg', 'Torleiv', 1859, 1930, 'Stavanger'),
  (8, 'Vik', 'Ingeborg', 1890, 1975, 'Lærdal'),
  (9, 'Kvamme', 'Lars', 1884, 1952, 'Norheimsund'),
  (10, 'Sæle', 'Oddvar', 1902, 1988, 'Florø'),
  (11, 'Hanssen', 'Mathias', 1855, 1921, 'Bergen'),
  (12, 'Tveit', 'Helga', 1895, 1980, 'Kvinnherad'),
  (13, 'Skeie', 'Hans', 1878, 1944, 'Aurland'),
  (14, 'Mo', 'Gunvor', 1910, 1999, 'Sunndal'),
  (15, 'Aase', 'Knut', 1865, 1938, 'Hardanger'),
  (16, 'Ødegaard', 'Olav', 1888, 1962, 'Gudvangen'),
  (17, 'Christophersen', 'Elise', 1872, 1950, 'Kristiansund'),
  (18, 'Kristoffersen', 'Arne', 1905, 1990, 'Ålesund'),
  (19, 'Fjeld', 'Margit', 1898, 1977, 'Røros'),
  (20, 'Ukjend', null, null, null, null);

insert into foto.sted (sted_id, stadnamn, kommune, fylke) values
  (1, 'Bryggen', 'Bergen', 'Vestland'), (2, 'Vossevangen', 'Voss', 'Vestland'),
  (3, 'Stalheim', 'Voss', 'Vestland'), (4, 'Lærdalsøyri', 'Lærdal', 'Vestland'),
  (5, 'Borgund', 'Lærdal', 'Vestland'), (6, 'Odda', 'Ullensvang', 'Vestland'),
  (7, 'Lofthus', 'Ullensvang', 'Vestland'), (8, 'Norheimsund', 'Kvam', 'Vestland'),
  (9, 'Flåm', 'Aurland', 'Vestland'), (10, 'Gudvangen', 'Aurland', 'Vestland'),
  (11, 'Balestrand', 'Sogndal', 'Vestland'), (12, 'Fjærland', 'Sogndal', 'Vestland'),
  (13, 'Førde', 'Sunnfjord', 'Vestland'), (14, 'Florø', 'Kinn', 'Vestland'),
  (15, 'Stavanger sentrum', 'Stavanger', 'Rogaland'), (16, 'Skudeneshavn', 'Karmøy', 'Rogaland'),
  (17, 'Røros sentrum', 'Røros', 'Trøndelag'), (18, 'Sunndalsøra', 'Sunndal', 'Møre og Romsdal'),
  (19, 'Ålesund sentrum', 'Ålesund', 'Møre og Romsdal'), (20, 'Geiranger', 'Stranda', 'Møre og Romsdal'),
  (21, 'Kristiansund sentrum', 'Kristiansund', 'Møre og Romsdal'), (22, 'Rosendal', 'Kvinnherad', 'Vestland'),
  (23, 'Leirvik', 'Stord', 'Vestland'), (24, 'Undredal', 'Aurland', 'Vestland'),
  (25, 'Urnes', 'Luster', 'Vestland'), (26, 'Skjolden', 'Luster', 'Vestland'),
  (27, 'Eidfjord', 'Eidfjord', 'Vestland'), (28, 'Ulvik', 'Ulvik', 'Vestland'),
  (29, 'Granvin', 'Voss', 'Vestland'), (30, 'Dale', 'Vaksdal', 'Vestland');

insert into foto.teknikk (teknikk_id, teknikk) values
  (1, 'Glasnegativ'), (2, 'Bladfilm'), (3, 'Rullfilm'), (4, 'Dias'), (5, 'Papirkopi'),
  (6, 'Digitalt opptak'), (7, 'Glassnegativ'), (8, 'Stereoskopi');

-- Some words are there twice, spelt two ways: material for merging duplicates.
insert into foto.emneord (emneord_id, emneord) values
  (1, 'Gardstun'), (2, 'Kyrkje'), (3, 'Bryllaup'), (4, 'Fiske'), (5, 'Slått'), (6, 'Skule'),
  (7, 'Dampskip'), (8, 'Portrett'), (9, 'Bru'), (10, 'Handel'), (11, 'Steinbrot'),
  (12, 'Husmannsplass'), (13, 'Stavkyrkje'), (14, 'Stølsdrift'), (15, 'Fjellgard'),
  (16, 'Turisme'), (17, 'Hotell'), (18, 'Båtbygging'), (19, 'Gruvedrift'), (20, 'Industri'),
  (21, 'Kirke'), (22, 'Bryllup'), (23, 'Fjordlandskap'), (24, 'Vinter'), (25, 'Marknad'),
  (26, 'Jernbane'), (27, 'Vegbygging'), (28, 'Kyrkjebygg'), (29, 'Konfirmasjon'), (30, 'Slåttonn');

-- KUNST --------------------------------------------------------------------------------------------

insert into kunst.kunstnar (kunstnar_id, namn, fodd_aar, dod_aar, nasjonalitet, laerar_id) values
  (1, 'Ingeborg Lid', 1840, 1912, 'Norsk', null),
  (2, 'Torstein Haugen', 1858, 1931, 'Norsk', 1),
  (3, 'Magnhild Rø', 1861, 1944, 'Norsk', 1),
  (4, 'Johan Sæther', 1872, 1950, 'Norsk', 2),
  (5, 'Elsa Strand', 1885, 1970, 'Norsk', 3),
  (6, 'Karl Nyberg', 1879, 1957, 'Svensk', null),
  (7, 'Aslak Bø', 1890, 1966, 'Norsk', 4),
  (8, 'Gudrun Hole', 1902, 1991, 'Norsk', 5),
  (9, 'Hans Kjær', 1868, 1940, 'Dansk', null),
  (10, 'Ragna Vinje', 1910, 2001, 'Norsk', 7),
  (11, 'Olav Eide', 1921, 2010, 'Norsk', 8),
  (12, 'Sofie Dale', 1935, null, 'Norsk', 10);

insert into kunst.teknikk (teknikk_id, teknikk) values
  (1, 'Olje på lerret'), (2, 'Akvarell'), (3, 'Tresnitt'), (4, 'Litografi'),
  (5, 'Blyant på papir'), (6, 'Bronse'), (7, 'Olje på papp'), (8, 'Olje på lerrett');

insert into kunst.plassering (plassering_id, plassering) values
  (1, 'Magasin A'), (2, 'Magasin B'), (3, 'Sal 1'), (4, 'Sal 2'), (5, 'Sal 3'), (6, 'Utlånt');

insert into kunst.verk (verk_id, inventarnr, tittel, kunstnar_id, datering, aar, teknikk_id,
                        hoegde_cm, breidde_cm, plassering_id, erverva_aar, beskrivelse)
select i,
       format('KM.%s', 1000 + i),
       (array['Fjordlandskap', 'Portrett av ei ung kvinne', 'Vinterkveld', 'Stølen', 'Bryggen i regn',
              'Sjølvportrett', 'Haustmorgon', 'Kyrkjebakken', 'Fiskarar', 'Slåttonn', 'Stilleben med eple',
              'Fjellet', 'Ved elva', 'Heimkomst'])[1 + i % 14]
         || case when i > 14 then format(' %s', (i - 1) / 14 + 1) else '' end,
       case when i <= 54 then 1 + i % 12 end,
       format('ca. %s', 1860 + (i * 7) % 140),
       1860 + (i * 7) % 140,
       1 + i % 8,
       40 + (i * 13) % 120, 50 + (i * 17) % 150,
       1 + i % 6,
       1900 + (i * 3) % 120,
       format('Verket vart ervervt som del av samlinga, nr. %s i katalogen.', i)
  from generate_series(1, 60) i;

insert into kunst.utstilling (utstilling_id, tittel, fra_dato, til_dato) values
  (1, 'Lys over fjorden', '1995-05-01', '1995-09-30'),
  (2, 'Kvinner i kunsten', '2003-03-08', '2003-08-31'),
  (3, 'Grafikk frå samlinga', '2012-01-15', '2012-04-15'),
  (4, 'Nyervervingar', '2020-06-01', null);

insert into kunst.verk_utstilling (verk_id, utstilling_id)
select v, 1 + v % 4 from generate_series(1, 60) v
union
select v, 1 + (v + 2) % 4 from generate_series(1, 60, 3) v;

-- ARKIV --------------------------------------------------------------------------------------------

insert into arkiv.arkivskapar (arkivskapar_id, namn, skapartype) values
  (1, 'Lunde handelsstad', 'Verksemd'), (2, 'Vik sokneråd', 'Offentleg'),
  (3, 'Familien Haugland', 'Person'), (4, 'Fjordabåtlaget', 'Verksemd'),
  (5, 'Bondelaget i Voss', 'Organisasjon');

insert into arkiv.serie (serie_id, arkivskapar_id, signatur, tittel) values
  (1, 1, 'A', 'Kopibøker'), (2, 1, 'B', 'Rekneskap'), (3, 2, 'A', 'Møtebøker'),
  (4, 2, 'D', 'Korrespondanse'), (5, 3, 'F', 'Brev'), (6, 3, 'G', 'Eigedomspapir'),
  (7, 4, 'A', 'Styreprotokollar'), (8, 4, 'C', 'Ruteplanar'), (9, 5, 'A', 'Møtebøker'),
  (10, 5, 'D', 'Korrespondanse');

insert into arkiv.dokumenttype (dokumenttype_id, dokumenttype) values
  (1, 'Brev'), (2, 'Kontrakt'), (3, 'Protokoll'), (4, 'Kart'), (5, 'Rekneskap'), (6, 'Skøyte'),
  (7, 'Brev (kopi)');

insert into arkiv.person (person_id, namn, stad)
select i,
       (array['Ola', 'Kari', 'Per', 'Ingrid', 'Nils', 'Marta', 'Lars', 'Brita', 'Knut', 'Guri'])[1 + i % 10]
         || ' ' ||
       (array['Lunde', 'Vik', 'Haugland', 'Brekke', 'Nesheim', 'Kvamme', 'Tveit', 'Skeie', 'Rygg', 'Mo',
              'Aase'])[1 + (i * 3) % 11],
       (array['Voss', 'Bergen', 'Lærdal', 'Odda', 'Florø', 'Stord'])[1 + i % 6]
  from generate_series(1, 24) i;

insert into arkiv.dokument (dokument_id, serie_id, dokumenttype_id, tittel, dato, avsendar_id, mottakar_id,
                            sidetal, innhald)
select i,
       1 + i % 10,
       1 + i % 7,
       (array['Brev om levering av korn', 'Kontrakt om leige av naust', 'Protokoll frå årsmøte',
              'Kart over utmarka', 'Rekneskap for året', 'Skøyte på gardpart', 'Brev om ruteendring',
              'Søknad om lån', 'Melding om skipsanløp', 'Takk for helsing'])[1 + i % 10]
         || format(' (%s)', 1850 + (i * 7) % 100),
       make_date(1850 + (i * 7) % 100, 1 + i % 12, 1 + i % 28),
       1 + i % 24,
       1 + (i * 5) % 24,
       1 + i % 9,
       'Avskrift: ' || repeat('Teksten er skriven med gotisk skrift og er godt bevart. ', 1 + i % 4)
  from generate_series(1, 150) i;
