-- The art collections of the demo: the art collection (kunstsamling), the historical art
-- collection (histkunstsku) and the art history's archive (oxa_hist_kunst), each with reference
-- lists, persons, and thirty-six works with their latest classification, artists, iconography,
-- materials, measures, storage place and condition.
set role oxa_eigar;

-- The art role registers in all three.
grant usage on schema kunstsamling, histkunstsku, oxa_hist_kunst, kunsthistorie to oxa_kunst;
grant select, insert, update, delete on all tables in schema kunstsamling, histkunstsku, oxa_hist_kunst to oxa_kunst;
grant usage on all sequences in schema kunstsamling, histkunstsku, oxa_hist_kunst to oxa_kunst;
grant execute on all functions in schema kunsthistorie to oxa_kunst;
grant execute on all procedures in schema kunsthistorie to oxa_kunst;

create function pg_temp.fyll_kunstskjema(s text) returns void
language plpgsql as $fn$
begin
  execute format($d$
    insert into %1$I.nasjonalitet (nasjonalitet_id, nasjonalitet, landskode) values
      (1, 'ikke oppgitt', null), (2, 'Norsk', 'NO'), (3, 'Svensk', 'SE'), (4, 'Dansk', 'DK'),
      (5, 'Tysk', 'DE'), (6, 'Fransk', 'FR'), (7, 'Nederlandsk', 'NL'), (8, 'Ukjent land', null);
    insert into %1$I.person (person_id, navn, periode, er_organisasjon, nasjonalitet_id, nasjonalitet) values
      (1, 'Aslaug Fjeldstad', '1841-1910', '0', 2, 'Norsk'), (2, 'Bernt Heggelund', '1856-1931', '0', 2, 'Norsk'),
      (3, 'Cecilia Lindqvist', '1862-1939', '0', 3, 'Svensk'), (4, 'Didrik Vestergaard', '1870-1944', '0', 4, 'Dansk'),
      (5, 'Elfrida Brandt', '1875-1950', '0', 5, 'Tysk'), (6, 'Fabien Marchal', '1880-1958', '0', 6, 'Fransk'),
      (7, 'Gerrit van Loon', '1612-1670', '0', 7, 'Nederlandsk'), (8, 'Halvor Tveit', '1901-1977', '0', 2, 'Norsk'),
      (9, 'Ingrid Sæther', '1923-2001', '0', 2, 'Norsk'), (10, 'Kunstforeningen i Bergen', '1838-', '1', 2, 'Norsk'),
      (11, 'Jonas Ruud', 'ikke oppgitt', '0', 8, 'Ukjent land');
    insert into %1$I.kunstverk_type values (1, 'Maleri', 'OL'), (2, 'Tegning', 'TG'), (3, 'Grafikk', 'GR'),
      (4, 'Skulptur', 'SK'), (5, 'Akvarell', 'AK');
    insert into %1$I.samling values (1, 'Hovedsamlingen'), (2, 'Depositum'), (3, 'Gaver');
    insert into %1$I.iko_kat values (1, 'Landskap', 'Natur'), (2, 'Portrett', 'Mennesker'), (3, 'Interiør', 'Rom'),
      (4, 'Sjø og kyst', 'Natur'), (5, 'Bibelsk motiv', 'Religion'), (6, 'Dyr', 'Natur'), (7, 'Bybilde', 'Rom');
    insert into %1$I.material_teknikk values (1, 'Olje på lerret', 'Maling'), (2, 'Olje på papp', 'Maling'),
      (3, 'Blyant', 'Tegning'), (4, 'Tusj', 'Tegning'), (5, 'Radering', 'Grafikk'), (6, 'Bronse', 'Skulptur'),
      (7, 'Akvarell på papir', 'Maling');
    insert into %1$I.skole values (1, 'Düsseldorfskolen'), (2, 'Nyromantikken'), (3, 'Realismen'), (4, 'Modernismen');
    insert into %1$I.provenienstype values (1, 'Kjøp'), (2, 'Gave'), (3, 'Testamentarisk gave'), (4, 'Deponert');
    insert into %1$I.tilstand values (1, 'God'), (2, 'Middels'), (3, 'Trenger konservering'), (4, 'Skadet');
    insert into %1$I.sjanger values (1, 'Landskapsmaleri'), (2, 'Portrett'), (3, 'Stilleben'), (4, 'Genremaleri'),
      (5, 'Historiemaleri');
    insert into %1$I.oppbevaringssted values (1, 'Hovedbygningen', '101', 'Museumsgata 1'),
      (2, 'Hovedbygningen', '214', 'Museumsgata 1'), (3, 'Magasin Nord', null, 'Lagerveien 7'),
      (4, 'Magasin Nord', 'B3', 'Lagerveien 7');
    insert into %1$I.sted values (1, 'Bergen'), (2, 'Kristiania'), (3, 'Stockholm'), (4, 'København'),
      (5, 'Düsseldorf'), (6, 'Paris'), (7, 'Amsterdam'), (8, 'Hardanger');

    insert into %1$I.verk (verksident, regnr, registrert, registrert_av, registrert_dato)
    select n, format('%2$s-%%s', lpad(n::text, 4, '0')), case when n %% 3 = 0 then '1' else '0' end,
           case when n %% 3 = 0 then 'REG' end, case when n %% 3 = 0 then date '2024-03-01' + n end
      from generate_series(1, 36) n;
    insert into %1$I.verk_klassifikasjon
      (klassifikasjons_ident, verksident, tittel, motiv, historikk, datering, materiale_teknikk_info, maal_info,
       kunstverk_type_info, sted, landskode, ikonografi_info, proveniens_info, oppbevaringssted_info, tilstand,
       signatur_info, gammelt_regnr, romnr, signert, aarstall, aarstall_til, samling_id, kunstverk_type_id, skole_id,
       oppbevaringssted_id, proveniens_id, tilstand_id, provenienstype_id, sjanger_id, maal_h_med_ramme,
       maal_b_med_ramme, maal_d_med_ramme, maal_h_uten_ramme, maal_b_uten_ramme, maal_d_uten_ramme, lysmaal,
       lysmaal_h, lysmaal_b)
    select 100 + n, n,
           (array['Fjord i morgenlys', 'Portrett av en ung kvinne', 'Interiør med vindu', 'Båter ved brygga',
                  'Bebudelsen', 'Kuer på beite', 'Gate i regnvær', 'Vinterlandskap', 'Selvportrett',
                  'Stilleben med epler', 'Fiskere på stranda', 'Aften ved sjøen'])[1 + (n - 1) %% 12]
             || case when n > 12 then format(' %%s', (n - 1) / 12 + 1) else '' end,
           'Motivet viser ' || (array['et fjordlandskap', 'en kvinne i blå kjole', 'en stue med sol',
                                      'båter i havn', 'en engel og Maria', 'kuer i sommerlys'])[1 + n %% 6] || '.',
           case when n %% 4 = 0 then 'Restaurert 1998. Utstilt i Bergen 2005.' end,
           format('ca. %%s', 1850 + n * 3), 'Olje, tynt påført', case when n %% 2 = 0 then 'Målt uten ramme' end,
           null, (array['Bergen', 'Kristiania', 'Hardanger', 'Paris'])[1 + n %% 4],
           case when n %% 5 = 0 then null else 'NO' end,
           'Se ikonografiregisteret', 'Kjøpt fra kunstnerens dødsbo', 'Hengt i sal ' || (1 + n %% 4),
           (array['Fin', 'Små krakeleringer', 'Fernissen gulnet'])[1 + n %% 3],
           case when n %% 2 = 0 then 'Signert nede til høyre' end, format('GL-%%s', n),
           case when n %% 3 = 0 then format('%%s', 100 + n) end,
           case when n %% 3 = 0 then null when n %% 2 = 0 then '1' else '0' end,
           1850 + n * 3, 1852 + n * 3, 1 + n %% 3, 1 + n %% 5, 1 + n %% 4, 1 + n %% 4, 1 + n %% 8, 1 + n %% 4,
           1 + n %% 4, 1 + n %% 5, 60 + n, 80 + n, 6, 50 + n, 70 + n, 2, 48 + n, 46 + n, 68 + n
      from generate_series(1, 36) n;
    update %1$I.verk set siste_klassifikasjon = 100 + verksident;
    insert into %1$I.verk_person (verksident, person_id, aarstall, aarstall_til, kommentar)
    select n, 1 + n %% 10, 1850 + n * 3, 1852 + n * 3, case when n %% 4 = 0 then 'Tilskrevet' end
      from generate_series(1, 36) n;
    insert into %1$I.verk_person (verksident, person_id, kommentar)
    select n, 1 + (n + 3) %% 10, 'Medarbeider' from generate_series(1, 36) n where n %% 5 = 0;
    insert into %1$I.klassifikasjon_ikonografi (klassifikasjons_id, ikonografi_id)
    select 100 + n, 1 + n %% 7 from generate_series(1, 36) n
    union all select 100 + n, 1 + (n + 2) %% 7 from generate_series(1, 36) n where n %% 2 = 0;
    insert into %1$I.klassifikasjon_materiale (klassifikasjons_id, material_teknikk_id, spesifisering)
    select 100 + n, 1 + n %% 7, case when n %% 3 = 0 then 'Lerret dublert' end from generate_series(1, 36) n;
    select setval(%3$L, 1000);
  $d$, s, upper(left(s, 1)) || 'K', s || '.verk_seq');
end $fn$;

select pg_temp.fyll_kunstskjema('kunstsamling');
select pg_temp.fyll_kunstskjema('histkunstsku');

-- The art history's archive ---------------------------------------------------------------------------

insert into oxa_hist_kunst.nasjonalitet (nasjonalitet_id, nasjonalitet, landskode) values
  (1, 'ikke oppgitt', null), (2, 'Norsk', 'NO'), (3, 'Italiensk', 'IT'), (4, 'Fransk', 'FR'),
  (5, 'Nederlandsk', 'NL'), (6, 'Tysk', 'DE'), (7, 'Spansk', 'ES');
insert into oxa_hist_kunst.person (person_id, navn, periode, er_organisasjon, nasjonalitet_id, nasjonalitet) values
  (1, 'Lorenzo Bellani', 'Renessanse', '0', 3, 'Italiensk'), (2, 'Marguerite Dufour', 'Barokk', '0', 4, 'Fransk'),
  (3, 'Pieter de Wael', 'Barokk', '0', 5, 'Nederlandsk'), (4, 'Konrad Albers', 'Romantikk', '0', 6, 'Tysk'),
  (5, 'Sigrid Haukeland', 'Nyromantikk', '0', 2, 'Norsk'), (6, 'Diego Alvarado', 'Barokk', '0', 7, 'Spansk'),
  (7, 'Akademiet i Firenze', 'Renessanse', '1', 3, 'Italiensk'), (8, 'Olav Brekke', 'Modernisme', '0', 2, 'Norsk'),
  (9, 'Ukjent mester', 'Middelalder', '0', 1, 'ikke oppgitt');
insert into oxa_hist_kunst.personrolle values (1, 'Kunstner'), (2, 'Verksted'), (3, 'Oppdragsgiver'), (4, 'Etter');
insert into oxa_hist_kunst.kunstverk_type values (1, 'Maleri', 'OL'), (2, 'Freske', 'FR'), (3, 'Skulptur', 'SK'),
  (4, 'Arkitektur', 'AR'), (5, 'Tegning', 'TG');
insert into oxa_hist_kunst.samling values (1, 'Uffizi'), (2, 'Louvre'), (3, 'Rijksmuseum'), (4, 'Nasjonalmuseet'),
  (5, 'Prado');
insert into oxa_hist_kunst.iko_kat values (1, 'Madonna med barn', 'Religion'), (2, 'Portrett', 'Mennesker'),
  (3, 'Landskap', 'Natur'), (4, 'Mytologi', 'Fortelling'), (5, 'Stilleben', 'Ting');
insert into oxa_hist_kunst.material_teknikk values (1, 'Tempera på tre', 'Maling'), (2, 'Olje på lerret', 'Maling'),
  (3, 'Marmor', 'Skulptur'), (4, 'Fresko', 'Maling'), (5, 'Rødkritt', 'Tegning');
insert into oxa_hist_kunst.skole values (1, 'Høyrenessanse'), (2, 'Barokk'), (3, 'Romantikk'), (4, 'Modernisme');
insert into oxa_hist_kunst.sted values (1, 'Firenze'), (2, 'Paris'), (3, 'Amsterdam'), (4, 'Oslo'), (5, 'Madrid'),
  (6, 'Roma');
insert into oxa_hist_kunst.aarhundre values ('1400-tallet'), ('1500-tallet'), ('1600-tallet'), ('1800-tallet'),
  ('1900-tallet');
insert into oxa_hist_kunst.landskode values ('DE'), ('ES'), ('FR'), ('IT'), ('NL'), ('NO');
insert into oxa_hist_kunst.teknikk_kode values ('AR'), ('FR'), ('OL'), ('SK'), ('TG');
insert into oxa_hist_kunst.grunnfagspensum values ('Renessansens kunst'), ('Barokkens kunst'),
  ('Romantikken i Norden'), ('Modernismens gjennombrudd'), ('Antikkens arv');

insert into oxa_hist_kunst.verk_ny (verksident, annen_arkivident, begrens_tilgang)
select n, format('KH-%s', 500 + n), case when n % 7 = 0 then '1' else '0' end from generate_series(1, 36) n;
insert into oxa_hist_kunst.verk_klassifikasjon
  (klassifikasjons_ident, verksident, tittel, motiv, grunnfagsillu_info, grunnfagsillu, datering, sted, kulturkode,
   landskode, aarhundre, teknikk_kode, maal, samling_id, kunstverk_type_id, skole_id, proveniens_id, oppbevaringssted_id)
select 100 + n, n,
       (array['Madonna i rosehagen', 'Kvinne med perleøredobb', 'Nattvakten', 'Vandreren over tåkehavet',
              'Sommernatt ved fjorden', 'Hoffdamene', 'Venus fødsel', 'Skrik i blått', 'Gjeterne i Arkadia'])[1 + (n - 1) % 9]
         || case when n > 9 then format(' (%s)', (n - 1) / 9 + 1) else '' end,
       'Hovedmotivet i bildet', case when n % 2 = 0 then 'Illustrasjon i grunnfag' end,
       case when n % 2 = 0 then format('G%s', n) end, format('ca. %s', 1450 + n * 12),
       (array['Firenze', 'Paris', 'Amsterdam', 'Oslo', 'Madrid', 'Roma'])[1 + n % 6], 'EUR',
       (array['IT', 'FR', 'NL', 'NO', 'ES', 'IT'])[1 + n % 6],
       (array['1400-tallet', '1500-tallet', '1600-tallet', '1800-tallet', '1900-tallet'])[1 + n % 5],
       (array['OL', 'FR', 'SK', 'TG'])[1 + n % 4], format('%s x %s cm', 40 + n, 60 + n),
       1 + n % 5, 1 + n % 5, 1 + n % 4, 1 + n % 6, 1 + (n + 1) % 6
  from generate_series(1, 36) n;
update oxa_hist_kunst.verk_ny set siste_klassifikasjon = 100 + verksident where verksident <= 34;
insert into oxa_hist_kunst.verk_person (verksident, person_id, personrolle_id)
select n, 1 + n % 9, 1 from generate_series(1, 36) n
union all select n, 7, 2 from generate_series(1, 36) n where n % 4 = 0;
insert into oxa_hist_kunst.klassifikasjon_kunstverk_type (klassifikasjons_ident, kunstverk_type_id)
select 100 + n, 1 + n % 5 from generate_series(1, 36) n;
insert into oxa_hist_kunst.klassifikasjon_ikonografi (klassifikasjons_id, ikonografi_id)
select 100 + n, 1 + n % 5 from generate_series(1, 36) n;
insert into oxa_hist_kunst.klassifikasjon_materiale (klassifikasjons_id, material_teknikk_id, spesifisering)
select 100 + n, 1 + n % 5, case when n % 3 = 0 then 'Lakkert' end from generate_series(1, 36) n;
select setval('oxa_hist_kunst.person_id_seq', 1000);
select setval('oxa_hist_kunst.verk_seq', 1000);

reset role;
