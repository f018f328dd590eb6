-- The odontological collection and the four collections on one card (church, rural, textile,
-- ethnographic objects) in the demo: the users' roles, the applications, categories and tables
-- of the model with their fields, and the viewers the registry picks for the tables.
reset role;
select pg_temp.ensure_member(r, u)
  from unnest(array['oxa_odontologi', 'oxa_kirke', 'oxa_bygd', 'oxa_tekstil', 'oxa_etno']) r,
       unnest(array['registrator', 'administrator']) u;

set role oxa_eigar;

insert into oxa_metadata.skjema__applikasjon (applikasjon_id, navn, beskrivelse) values
  (20, 'Odontologisk samling', 'Odontologiske objekter med hendelser, personer, steder og typer.'),
  (21, 'Kirkesamlingen', 'Gjenstander fra kirkene.'),
  (22, 'Bygdesamlingen', 'Gjenstander fra bygda.'),
  (23, 'Tekstilsamlingen', 'Tekstiler og drakter.'),
  (24, 'Etnografisk samling', 'Etnografiske gjenstander.');
insert into oxa_metadata.skjema__tabell_kategori (kategori_id, navn, super_kategori_id, beskrivelse) values
  (40, 'Odontologi', null, 'Odontologiske objekter'),
  (41, 'Kirkesamlingen', null, 'Kirkegjenstander'),
  (42, 'Bygdesamlingen', null, 'Bygdegjenstander'),
  (43, 'Tekstilsamlingen', null, 'Tekstiler'),
  (44, 'Etnografi', null, 'Etnografiske gjenstander');

-- The icons are those of the things of the example collection.
insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett, ikon_lite,
   ikon_stort)
select t.id, t.navn, t.display, 1, t.nokkel, 0, t.kategori, t.skjema, t.sekvens, t.sortering, t.flapp, t.kort,
       t.soek, 0, k.ikon_lite, k.ikon_stort
  from (values
    (2001, 'ODONTO.OBJEKT', 'Objekter', 'OBJEKT_ID', 40, 'ODONTO', 'ODONTO.OBJEKT_SEQ', 10, 'Objekt',
     'Odontologiske objekter', 'MUSEUMSNUMMER'),
    (2002, 'ODONTO.PERSON', 'Personer', 'PERSON_ID', 40, 'ODONTO', 'ODONTO.PERSON_SEQ', 20, 'Person',
     'Personer i hendelsene', 'NAVN'),
    (2003, 'ODONTO.STED', 'Steder', 'STED_ID', 40, 'ODONTO', 'ODONTO.STED_SEQ', 30, 'Sted',
     'Steder i hendelsene', 'LOKALITET'),
    (2004, 'ODONTO.TYPER', 'Typer', 'TYPE_ID', 40, 'ODONTO', 'ODONTO.TYPER_SEQ', 40, 'Type',
     'Typer av objekter', 'TYPE_BETEGNELSE'),
    (2101, 'KIRKE.KS_GJENSTAND', 'Gjenstander', 'GJENSTAND_ID', 41, 'KIRKE', 'KIRKE.KS_GJENSTAND_ID_SEQ', 10,
     'Gjenstand', 'Kirkegjenstander', 'GJENSTANDSNAVN'),
    (2201, 'BYGD.BS_GJENSTAND', 'Gjenstander', 'GJENSTAND_ID', 42, 'BYGD', 'BYGD.BS_GJENSTAND_ID_SEQ', 10,
     'Gjenstand', 'Bygdegjenstander', 'GJENSTANDSNAVN'),
    (2202, 'BYGD.BYS_GJENSTAND', 'Gjenstander (bys)', 'GJENSTAND_ID', 42, 'BYGD', 'BYGD.BYS_GJENSTAND_ID_SEQ', 20,
     'Gjenstand', 'Bygdegjenstander der tabellen heter bys_gjenstand', 'GJENSTANDSNAVN'),
    (2301, 'TEKSTIL.TEKSTIL_GJENSTAND', 'Tekstiler', 'GJENSTAND_ID', 43, 'TEKSTIL',
     'TEKSTIL.TEKSTIL_GJENSTAND_ID_SEQ', 10, 'Tekstil', 'Tekstiler', 'GJENSTANDSNAVN'),
    (2401, 'ETNO.ETNO_GJENSTAND', 'Gjenstander', 'GJENSTAND_ID', 44, 'ETNO', 'ETNO.ETNO_GJENSTAND_ID_SEQ', 10,
     'Gjenstand', 'Etnografiske gjenstander', 'GJENSTANDSNAVN')
  ) t(id, navn, display, nokkel, kategori, skjema, sekvens, sortering, flapp, kort, soek)
  cross join oxa_metadata.skjema__tabell k
 where k.tabell_id = 12;

insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select -1, t from unnest(array[2001, 2002, 2003, 2004, 2101, 2201, 2202, 2301, 2401]) t
union all select 20, t from unnest(array[2001, 2002, 2003, 2004]) t
union all values (21, 2101), (22, 2201), (22, 2202), (23, 2301), (24, 2401);

-- The fields: every column of the table, in its order, with the captions of the card.
create function pg_temp.samling_felt_navn(p_kolonne text) returns text language sql immutable as $$
  select coalesce((select n from (values
    ('objekt_id', 'Objekt-id'), ('museumsnummer', 'Museumsnr'), ('katalogdato', 'Katalogdato'),
    ('betegnelse', 'Funksjon'), ('innskrift', 'Innskriver'), ('maal', 'Mål'),
    ('beskrivelse', 'Beskrivelse'), ('mediagruppe_enhets_id', 'Fotografi'),
    ('person_id', 'Person-id'), ('aktortype', 'Aktørtype'), ('sted_id', 'Sted-id'), ('type_id', 'Type-id'),
    ('type_betegnelse', 'Typebetegnelse'),
    ('gjenstand_id', 'Gjenstand-id'), ('museumsnr', 'Museumsnr'), ('undernr', 'Undernr'),
    ('gjenstandsnavn', 'Gjenstand'), ('gammelt_nummer', 'Gammelt nr'), ('del_av', 'Del av'),
    ('motiv_kort', 'Motiv'), ('utfoert_av', 'Utført av'), ('antall_deler', 'Antall Deler'),
    ('reg_initialer', 'Reg. initialer'), ('registreringsdato', 'Registreringsdato'),
    ('korr1_initialer', 'Korrektur, initialer'), ('korr1_dato', 'Korrektur, dato'),
    ('korr1_lest', 'Korrekturlest'), ('korr2_initialer', 'Faglig korrektur, initialer'),
    ('korr2_dato', 'Faglig korrektur, dato'), ('korr2_lest', 'Faglig korrekturlest'),
    ('maal', 'Mål'), ('rammemaal', 'Rammemål'), ('ref_fotos', 'Referanser til fotos'),
    ('utlaan', 'Utlån'), ('eier_bruker', 'Eier/Bruker'), ('kjonn_alder', 'Kjønn/alder'),
    ('lokal_benevning', 'Lokal benevning'), ('etnisk_gruppe', 'Etnisk gruppe'),
    ('fra_gjenstandsprotokollen', 'Fra gjenstandsprotokollen'), ('livsloep', 'Livsløp'),
    ('x_registreringsdato', 'Registrering/endringsdato'), ('x_reg_initialer', 'Reg. initialer (endring)')
  ) m(k, n) where k = p_kolonne limit 1), initcap(replace(p_kolonne, '_', ' ')))
$$;

insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk, popup_type,
   popup_query, sorteringsnr, beskrivelse_kort)
select t.id * 100 + c.ordinal_position, t.id, upper(c.column_name), pg_temp.samling_felt_navn(c.column_name),
       case when c.data_type like 'timestamp%' then 80 when c.data_type = 'integer' then 60
            else least(250, greatest(60, coalesce(c.character_maximum_length, 100))) end,
       case when c.data_type like 'timestamp%' then 'DATE' when c.data_type = 'integer' then 'NUMBER'
            else 'VARCHAR2' end,
       coalesce(c.character_maximum_length, case when c.data_type like 'timestamp%' then 7 else 22 end),
       case when c.is_nullable = 'NO' then '1' else '0' end, 0, null, c.ordinal_position, null
  from (values (2001, 'odonto', 'objekt'), (2002, 'odonto', 'person'), (2003, 'odonto', 'sted'),
               (2004, 'odonto', 'typer'), (2101, 'kirke', 'ks_gjenstand'), (2201, 'bygd', 'bs_gjenstand'), (2202, 'bygd', 'bys_gjenstand'),
               (2301, 'tekstil', 'tekstil_gjenstand'), (2401, 'etno', 'etno_gjenstand')) t(id, s, tab)
  join information_schema.columns c on c.table_schema = t.s and c.table_name = t.tab;

insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, 'oxa_odontologi' from unnest(array[2001, 2002, 2003, 2004]) t
union all values (2101, 'oxa_kirke'), (2201, 'oxa_bygd'), (2202, 'oxa_bygd'), (2301, 'oxa_tekstil'), (2401, 'oxa_etno');

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (2001, 'TOXAOdontologiViewer', 'OXAODONTOLOGI.SO', 1),
  (2101, 'TOXAV_Kirkesamlingen_Gjenstand', 'OXAKIRKESAMLINGEN.SO', 1),
  (2201, 'TOXAV_Bygdesamlingen_Gjenstand', 'OXABYGDESAMLINGEN.SO', 1),
  (2202, 'TOXAV_Bygdesamlingen_Gjenstand', 'OXABYGDESAMLINGEN.SO', 1),
  (2301, 'TOXAV_Tekstilsamlingen_Gjenstand', 'OXATEKSTILSAMLINGEN.SO', 1),
  (2401, 'TOXAV_EnkelEtnografi_Gjenstand', 'OXAENKELETNOGRAFI.SO', 1),
  (2001, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (2101, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (2201, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (2301, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10),
  (2401, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

reset role;
