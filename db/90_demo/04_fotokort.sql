-- The photo cards: a million of them, as a large photo archive has, so that searching, fetching
-- and listing can be measured on a table of realistic size. The cards are made from the
-- registers: each card's title names its motif and place, and photographer, place, technique and
-- year follow from its number, so every build gives the same cards.
set role oxa_eigar;

insert into foto.fotokort (fotokort_id, registreringsnr, tittel, motiv, fotograf_id, sted_id, teknikk_id,
                           aar, dato, negativnr, breidde_cm, hoegde_cm, kontrollert, registrert_av,
                           registrert_dato)
select i,
       format('FK-%s', lpad(i::text, 7, '0')),
       m.motiv || ', ' || s.stadnamn,
       format('%s %s. %s', m.motiv, lower(s.stadnamn), m.tillegg),
       1 + (i * 7) % 19,
       s.sted_id,
       1 + (i * 11) % 6,
       a.aar,
       case when i % 5 = 0 then make_date(a.aar, 1 + i % 12, 1 + i % 28) end,
       format('N%s-%s', a.aar, i % 1000),
       case when i % 2 = 0 then 13.0 else 9.0 end,
       case when i % 2 = 0 then 18.0 else 12.0 end,
       case when i % 3 = 0 then '1' else '0' end,
       case when i % 2 = 0 then 'REGISTRATOR' else 'ADMINISTRATOR' end,
       date '2000-01-01' + (i % 8000)
  from generate_series(1, 1000000) i
  cross join lateral (select 1 + (i * 13) % 30 as sted_id) si
  join foto.sted s on s.sted_id = si.sted_id
  cross join lateral (
    select (array['Gardstun', 'Kyrkje', 'Bryllaupsfølgje', 'Fiskebåtar', 'Slåttefolk', 'Skuleklasse',
                  'Dampskip ved kaia', 'Portrett', 'Bru over elva', 'Landhandel', 'Steinbrot',
                  'Husmannsplass', 'Stavkyrkje', 'Støl', 'Fjellgard', 'Turistar', 'Hotell',
                  'Båtbyggjeri', 'Gruve', 'Kraftstasjon', 'Marknad', 'Jernbanestasjon',
                  'Vegarbeidarar', 'Konfirmantar'])[1 + (i * 17) % 24] as motiv,
           (array['Tatt om sommaren.', 'Tatt om vinteren.', 'Folk i framgrunnen.',
                  'Fjorden i bakgrunnen.', 'Godt bevart negativ.', 'Litt ripa negativ.'])[1 + i % 6] as tillegg
  ) m
  cross join lateral (select 1860 + (i * 31) % 140 as aar) a;

-- Every tenth card of the first hundred thousand has subject words.
insert into foto.fotokort_emneord (fotokort_id, emneord_id)
select i, 1 + (i * 17) % 30 from generate_series(10, 100000, 10) i
union
select i, 1 + (i * 7 + 3) % 30 from generate_series(10, 100000, 20) i;

-- Keys and indexes after the load: one pass each instead of one per row.
alter table foto.fotokort
  add constraint fotokort_registreringsnr_uk unique (registreringsnr),
  add foreign key (fotograf_id) references foto.fotograf,
  add foreign key (sted_id) references foto.sted,
  add foreign key (teknikk_id) references foto.teknikk;
alter table foto.fotokort_emneord
  add foreign key (fotokort_id) references foto.fotokort,
  add foreign key (emneord_id) references foto.emneord;
create index fotokort_fotograf on foto.fotokort (fotograf_id);
create index fotokort_sted on foto.fotokort (sted_id);
create index fotokort_teknikk on foto.fotokort (teknikk_id);
create index fotokort_aar on foto.fotokort (aar);
create index fotokort_tittel on foto.fotokort (upper(tittel) text_pattern_ops);
create index fotokort_emneord_emneord on foto.fotokort_emneord (emneord_id);

analyze foto.fotokort;
analyze foto.fotokort_emneord;
