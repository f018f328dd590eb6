-- The client reads tables, their applications and categories through the MA_ views; of the table
-- rows it writes only the two defaults a user chooses in the search window.
set role oxa_eigar;

create view oxa_metadata.ma_skjema__tabell as
  select tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering,
         default_felt_oppsett_id, kategori_id, liste_query, skjema, sekvens,
         default_soeke_oppsett_id, sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort,
         primaer_soeke_felt, representerer_tabell_id, bruk_init_oppsett
    from oxa_metadata.skjema__tabell;

create view oxa_metadata.ma_skjema__tabell_for_appl as
  select applikasjon_id, tabell_id from oxa_metadata.skjema__tabell_for_appl;

create view oxa_metadata.ma_skjema__tabell_kategori as
  select kategori_id, navn, super_kategori_id, beskrivelse from oxa_metadata.skjema__tabell_kategori;

-- Initial set-ups in the shape of search set-ups, so that one editor serves both; it inserts,
-- updates and deletes through the view.
create view oxa_metadata.v_skjema__init_oppsett__som_so as
  select init_oppsett_id      as soeke_oppsett_id,
         tabell_id            as type_id,
         navn,
         beskrivelse,
         init_oppsett_innhold as soeke_oppsett_innhold
    from oxa_metadata.skjema__init_oppsett;

create view oxa_metadata.v_operasjon_imp_enkeltobjekt as
  select navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn
    from oxa_metadata.skjema__operasjon_enkeltobjekt;

create view oxa_metadata.v_sql_vindu_tilgang as
  select usr, kan_oppdatere from oxa_metadata.sql_vindu_tilgang;
