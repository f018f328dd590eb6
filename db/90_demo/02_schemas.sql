-- The demo application's tables: the small example of things and owners (EKS), and three
-- collections: photo cards (FOTO), art works (KUNST) and archive documents (ARKIV).
set role oxa_eigar;

-- EKS: things and their owners ------------------------------------------------------------------

create schema eks;
create sequence eks.eier_seq start 100;
create table eks.eier (
  eier_id   integer primary key default nextval('eks.eier_seq'),
  etternavn varchar(60) not null,
  fornavn   varchar(60)
);
-- searches on the end of a name, and by sound
create index eier_etternavn_rev on eks.eier (substr(oxa_charutil.reverse(etternavn), 1, 200) text_pattern_ops);
create index eier_etternavn_lyd on eks.eier (substr(oxa_charutil.nor_soundex(etternavn), 1, 4));

create sequence eks.ting_seq start 1000;
create table eks.ting (
  ting_id         integer primary key default nextval('eks.ting_seq'),
  tittel          varchar(200) not null,
  bilde           compat.ordimage,
  eier_id         integer references eks.eier,
  forrige_eier_id integer references eks.eier,
  aar             integer check (aar between 0 and 2100),
  dato            date,
  vekt            numeric(10, 2),
  kode            varchar(20)
);
create index ting_eier on eks.ting (eier_id);
create index ting_forrige_eier on eks.ting (forrige_eier_id);

-- FOTO: photo cards ----------------------------------------------------------------------------

create schema foto;
create sequence foto.fotograf_seq start 1000;
create table foto.fotograf (
  fotograf_id integer primary key default nextval('foto.fotograf_seq'),
  etternavn   varchar(60) not null,
  fornavn     varchar(60),
  fodd_aar    integer,
  dod_aar     integer,
  stad        varchar(100),
  merknad     varchar(4000),
  check (dod_aar is null or fodd_aar is null or dod_aar >= fodd_aar)
);
create index fotograf_etternavn_lyd on foto.fotograf (substr(oxa_charutil.nor_soundex(etternavn), 1, 4));

create sequence foto.sted_seq start 1000;
create table foto.sted (
  sted_id  integer primary key default nextval('foto.sted_seq'),
  stadnamn varchar(100) not null,
  kommune  varchar(60),
  fylke    varchar(60)
);

create sequence foto.teknikk_seq start 1000;
create table foto.teknikk (
  teknikk_id integer primary key default nextval('foto.teknikk_seq'),
  teknikk    varchar(60) not null unique
);

create sequence foto.emneord_seq start 1000;
create table foto.emneord (
  emneord_id integer primary key default nextval('foto.emneord_seq'),
  emneord    varchar(60) not null unique
);

create sequence foto.fotokort_seq start 2000000;
create table foto.fotokort (
  fotokort_id     integer primary key default nextval('foto.fotokort_seq'),
  registreringsnr varchar(20) not null,
  tittel          varchar(200) not null,
  motiv           varchar(4000),
  fotograf_id     integer,
  sted_id         integer,
  teknikk_id      integer,
  aar             integer check (aar between 1839 and 2100),
  dato            date,
  negativnr       varchar(30),
  breidde_cm      numeric(6, 1),
  hoegde_cm       numeric(6, 1),
  kontrollert     varchar(1) not null default '0' check (kontrollert in ('0', '1')),
  registrert_av   varchar(128) not null default upper(session_user),
  registrert_dato date not null default current_date
);

create table foto.fotokort_emneord (
  fotokort_id integer not null,
  emneord_id  integer not null,
  primary key (fotokort_id, emneord_id)
);

-- KUNST: art works -------------------------------------------------------------------------------

create schema kunst;
create sequence kunst.kunstnar_seq start 1000;
create table kunst.kunstnar (
  kunstnar_id  integer primary key default nextval('kunst.kunstnar_seq'),
  namn         varchar(100) not null,
  fodd_aar     integer,
  dod_aar      integer,
  nasjonalitet varchar(60),
  laerar_id    integer references kunst.kunstnar
);

create sequence kunst.teknikk_seq start 1000;
create table kunst.teknikk (
  teknikk_id integer primary key default nextval('kunst.teknikk_seq'),
  teknikk    varchar(60) not null unique
);

create sequence kunst.plassering_seq start 1000;
create table kunst.plassering (
  plassering_id integer primary key default nextval('kunst.plassering_seq'),
  plassering    varchar(100) not null unique
);

create sequence kunst.verk_seq start 1000;
create table kunst.verk (
  verk_id       integer primary key default nextval('kunst.verk_seq'),
  inventarnr    varchar(30) not null unique,
  tittel        varchar(200) not null,
  kunstnar_id   integer references kunst.kunstnar,
  datering      varchar(60),
  aar           integer,
  teknikk_id    integer references kunst.teknikk,
  hoegde_cm     numeric(7, 1),
  breidde_cm    numeric(7, 1),
  plassering_id integer references kunst.plassering,
  erverva_aar   integer,
  beskrivelse   varchar(4000),
  bilde         compat.ordimage
);
create index verk_kunstnar on kunst.verk (kunstnar_id);

create sequence kunst.utstilling_seq start 1000;
create table kunst.utstilling (
  utstilling_id integer primary key default nextval('kunst.utstilling_seq'),
  tittel        varchar(200) not null,
  fra_dato      date,
  til_dato      date,
  check (til_dato is null or fra_dato is null or til_dato >= fra_dato)
);

create table kunst.verk_utstilling (
  verk_id       integer not null references kunst.verk,
  utstilling_id integer not null references kunst.utstilling,
  primary key (verk_id, utstilling_id)
);
create index verk_utstilling_utstilling on kunst.verk_utstilling (utstilling_id);

-- ARKIV: archive documents ---------------------------------------------------------------------

create schema arkiv;
create sequence arkiv.arkivskapar_seq start 1000;
create table arkiv.arkivskapar (
  arkivskapar_id integer primary key default nextval('arkiv.arkivskapar_seq'),
  namn           varchar(200) not null,
  skapartype     varchar(30) check (skapartype in ('Person', 'Verksemd', 'Organisasjon', 'Offentleg'))
);

create sequence arkiv.serie_seq start 1000;
create table arkiv.serie (
  serie_id       integer primary key default nextval('arkiv.serie_seq'),
  arkivskapar_id integer not null references arkiv.arkivskapar,
  signatur       varchar(30) not null,
  tittel         varchar(200) not null,
  unique (arkivskapar_id, signatur)
);

create sequence arkiv.dokumenttype_seq start 1000;
create table arkiv.dokumenttype (
  dokumenttype_id integer primary key default nextval('arkiv.dokumenttype_seq'),
  dokumenttype    varchar(60) not null unique
);

create sequence arkiv.person_seq start 1000;
create table arkiv.person (
  person_id integer primary key default nextval('arkiv.person_seq'),
  namn      varchar(100) not null,
  stad      varchar(100)
);

create sequence arkiv.dokument_seq start 1000;
create table arkiv.dokument (
  dokument_id     integer primary key default nextval('arkiv.dokument_seq'),
  serie_id        integer not null references arkiv.serie,
  dokumenttype_id integer references arkiv.dokumenttype,
  tittel          varchar(200) not null,
  dato            date,
  avsendar_id     integer references arkiv.person,
  mottakar_id     integer references arkiv.person,
  sidetal         integer check (sidetal > 0),
  innhald         text
);
create index dokument_serie on arkiv.dokument (serie_id);
create index dokument_avsendar on arkiv.dokument (avsendar_id);
create index dokument_mottakar on arkiv.dokument (mottakar_id);

-- Rights: each collection role reads and registers in its collection. The application's
-- administrators hold every collection role. -------------------------------------------------------

grant usage on schema eks to oxa_eks;
grant select, insert, update, delete on all tables in schema eks to oxa_eks;
grant usage on all sequences in schema eks to oxa_eks;

grant usage on schema foto to oxa_foto;
grant select, insert, update, delete on all tables in schema foto to oxa_foto;
grant usage on all sequences in schema foto to oxa_foto;

grant usage on schema kunst to oxa_kunst;
grant select, insert, update, delete on all tables in schema kunst to oxa_kunst;
grant usage on all sequences in schema kunst to oxa_kunst;

grant usage on schema arkiv to oxa_arkiv;
grant select, insert, update, delete on all tables in schema arkiv to oxa_arkiv;
grant usage on all sequences in schema arkiv to oxa_arkiv;
