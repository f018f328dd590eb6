-- The result layouts of the collections' tables: what a registrar knows an object by (its number,
-- its title or name, its date) instead of the key alone, each the table's default. The columns get
-- widths their values fit in (a date in the Norwegian form, a title of a few words).
set role oxa_eigar;

-- An art work is known by the title of its latest classification: a key from the work to it lets
-- a layout show that title beside the work's own fields.
insert into oxa_metadata.skjema__fremmed_nokkel
  (nokkel_id, navn, display_navn, fra_tabell_id, til_tabell_id, bruk_invers, felt_par) values
  (300, 'KUNSTVERK_SISTE_KLASSIFIKASJON', 'Siste klassifikasjon', 3001, 3002, '0',
   'SISTE_KLASSIFIKASJON#KLASSIFIKASJONS_IDENT#'),
  (301, 'HISTKUNSTVERK_SISTE_KLASSIFIKASJON', 'Siste klassifikasjon', 3101, 3102, '0',
   'SISTE_KLASSIFIKASJON#KLASSIFIKASJONS_IDENT#'),
  (302, 'VERKSKORT_SISTE_KLASSIFIKASJON', 'Siste klassifikasjon', 3201, 3202, '0',
   'SISTE_KLASSIFIKASJON#KLASSIFIKASJONS_IDENT#');

-- One layout a table: its fields in their order, each of the table itself (node 1) or of the
-- table its key leads to (node 2).
create temporary table resultatoppsett (oppsett_id integer, tabell_id integer, til_tabell_id integer,
                                        felter text[]);
insert into resultatoppsett values
  (100, 2001, null, array['1:MUSEUMSNUMMER', '1:BETEGNELSE', '1:MATERIALE', '1:KATALOGDATO']),
  (101, 2101, null, array['1:MUSEUMSNR', '1:UNDERNR', '1:GJENSTANDSNAVN', '1:DATERING', '1:REGISTRERINGSDATO']),
  (102, 2201, null, array['1:MUSEUMSNR', '1:UNDERNR', '1:GJENSTANDSNAVN', '1:DATERING', '1:REGISTRERINGSDATO']),
  (103, 2202, null, array['1:MUSEUMSNR', '1:UNDERNR', '1:GJENSTANDSNAVN', '1:DATERING', '1:REGISTRERINGSDATO']),
  (104, 2301, null, array['1:MUSEUMSNR', '1:UNDERNR', '1:GJENSTANDSNAVN', '1:DATERING', '1:REGISTRERINGSDATO']),
  (105, 2401, null, array['1:MUSEUMSNR', '1:UNDERNR', '1:GJENSTANDSNAVN', '1:DATERING', '1:REGISTRERINGSDATO']),
  (106, 3001, 3002, array['1:REGNR', '2:TITTEL', '2:DATERING', '1:REGISTRERT_DATO']),
  (107, 3101, 3102, array['1:REGNR', '2:TITTEL', '2:DATERING', '1:REGISTRERT_DATO']),
  (108, 3201, 3202, array['1:ANNEN_ARKIVIDENT', '2:TITTEL', '2:DATERING', '1:BEGRENS_TILGANG']),
  (109, 3203, null, array['1:NAVN', '1:PERIODE', '1:ER_ORGANISASJON']),
  (110, 4001, null, array['1:TILVEKSTNR', '1:TITTEL', '1:SAMLING', '1:REGISTRERT_DATO']),
  (111, 4101, null, array['1:FILMNR', '1:TITTEL', '1:DATERING_DATO', '1:MOTIVBESKRIVELSE']),
  (112, 1001, null, array['1:MEDIAGRUPPE_ENHET_ID', '1:TITTEL']),
  (113, 501, null, array['1:DOKNR', '1:ID_MAPPE', '1:ANTALLSIDER', '1:SCANNINGSDATO']),
  (114, 503, null, array['1:DOKNR', '1:DOKFILNAVN', '1:ANTALLSIDER']),
  (115, 550, null, array['1:ID', '1:ID_HENDELSE']),
  (116, 551, null, array['1:DOKNR', '1:MAPPE_NAVN', '1:ANTALLSIDER', '1:SCANNINGSDATO']);

insert into oxa_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, vis_alle, sortering,
                                               felt_oppsett_innhold)
select o.oppsett_id, 'Standard', o.tabell_id, '1', '.PK.',
       format(E'<Layout>\n   <Node ID="1" TableID="%s">\n', o.tabell_id)
       || case when o.til_tabell_id is null then ''
               else format(E'      <Node ID="2" TableID="%s">\n      </Node>\n', o.til_tabell_id) end
       || E'   </Node>\n   <Fields>\n'
       || string_agg(format(E'      <Field ID="%s" Node="%s" DisplayOrder="%s"/>\n', f.felt_id,
                            split_part(u.felt, ':', 1), u.nr), '' order by u.nr)
       || E'   </Fields>\n</Layout>'
  from resultatoppsett o
 cross join lateral unnest(o.felter) with ordinality u(felt, nr)
  join oxa_metadata.skjema__felt f
    on f.tabell_id = case split_part(u.felt, ':', 1) when '1' then o.tabell_id else o.til_tabell_id end
   and f.navn = split_part(u.felt, ':', 2)
 group by o.oppsett_id, o.tabell_id, o.til_tabell_id;

-- Every field named above is in its table: a layout short of one would hide it silently.
do $$
begin
  if (select count(*) from resultatoppsett) <> (select count(*) from oxa_metadata.skjema__felt_oppsett
                                                  where felt_oppsett_id between 100 and 116)
     or exists (select 1 from resultatoppsett o, oxa_metadata.skjema__felt_oppsett l
                 where l.felt_oppsett_id = o.oppsett_id
                   and array_length(o.felter, 1)
                       <> (length(l.felt_oppsett_innhold) - length(replace(l.felt_oppsett_innhold, '<Field ', '')))
                          / length('<Field ')) then
    raise exception 'a result layout names a field its table does not have';
  end if;
end $$;

update oxa_metadata.skjema__tabell t
   set default_felt_oppsett_id = o.oppsett_id
  from resultatoppsett o
 where t.tabell_id = o.tabell_id;

-- Widths for what the columns hold: a number, a date as dd.mm.åååå, a title or name of a few words.
update oxa_metadata.skjema__felt f
   set default_bredde = greatest(f.default_bredde, b.bredde)
  from (values ('MUSEUMSNUMMER', 90), ('MUSEUMSNR', 80), ('UNDERNR', 60), ('REGNR', 80), ('TILVEKSTNR', 90),
               ('FILMNR', 80), ('DOKNR', 70), ('BETEGNELSE', 200), ('GJENSTANDSNAVN', 240), ('TITTEL', 260),
               ('NAVN', 240), ('DATERING', 140), ('KATALOGDATO', 90), ('REGISTRERINGSDATO', 90),
               ('REGISTRERT_DATO', 90), ('SCANNINGSDATO', 90), ('DATERING_DATO', 90), ('REGISTRERT_AV', 90),
               ('MOTIVBESKRIVELSE', 260), ('PERIODE', 120), ('ANNEN_ARKIVIDENT', 110), ('MAPPE_NAVN', 220), ('DOKFILNAVN', 200))
       as b(navn, bredde)
 where f.navn = b.navn
   and exists (select 1 from resultatoppsett o where f.tabell_id in (o.tabell_id, o.til_tabell_id));
drop table resultatoppsett;
reset role;
