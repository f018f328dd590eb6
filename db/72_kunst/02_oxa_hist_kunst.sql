-- The art history's archive (oxa_hist_kunst): work cards (verk_ny) with their latest
-- classification, the persons and organisations with their roles on a work, work types,
-- materials, iconography and places, and the reference lists of the curriculum. The work card
-- table is a media-card table: its pictures belong to the card itself.
set role oxa_eigar;

create schema oxa_hist_kunst;
create sequence oxa_hist_kunst.person_id_seq start 1000;
create sequence oxa_hist_kunst.verk_seq start 1000;
create sequence oxa_hist_kunst.klassifikasjon_seq start 1000;
create sequence oxa_hist_kunst.detalj_seq start 1000;

create table oxa_hist_kunst.nasjonalitet (
  nasjonalitet_id integer primary key,
  nasjonalitet    varchar(100) not null,
  landskode       varchar(10)
);
create table oxa_hist_kunst.person (
  person_id       integer primary key default nextval('oxa_hist_kunst.person_id_seq'),
  navn            varchar(150) not null,
  periode         varchar(100) not null,
  er_organisasjon varchar(1) check (er_organisasjon in ('0', '1')),
  nasjonalitet_id integer not null references oxa_hist_kunst.nasjonalitet,
  nasjonalitet    varchar(100),
  kommentar       varchar(2000)
);
create table oxa_hist_kunst.personrolle (personrolle_id integer primary key, navn varchar(30) not null);
create table oxa_hist_kunst.kunstverk_type (kunstverk_type_id integer primary key, kunstverk_type varchar(160) not null,
                                            teknikk_kode varchar(20));
create table oxa_hist_kunst.samling (samling_id integer primary key, samling varchar(160) not null);
create table oxa_hist_kunst.iko_kat (ikonografi_id integer primary key, iko_kat varchar(160) not null, gruppe varchar(60));
create table oxa_hist_kunst.material_teknikk (material_teknikk_id integer primary key,
                                              material_teknikk varchar(160) not null, gruppe varchar(60));
create table oxa_hist_kunst.skole (skole_id integer primary key, navn varchar(160) not null);
create table oxa_hist_kunst.sted (sted_id integer primary key, lokalitet varchar(200) not null);
create table oxa_hist_kunst.aarhundre (aarhundre varchar(40) primary key);
create table oxa_hist_kunst.landskode (landskode varchar(10) primary key);
create table oxa_hist_kunst.teknikk_kode (teknikk_kode varchar(20) primary key);
create table oxa_hist_kunst.grunnfagspensum (grunnfagspensum varchar(200) primary key);

create table oxa_hist_kunst.verk_ny (
  verksident            integer primary key default nextval('oxa_hist_kunst.verk_seq'),
  siste_klassifikasjon  integer,
  annen_arkivident      varchar(100),
  begrens_tilgang       varchar(1) not null default '0' check (begrens_tilgang in ('0', '1')),
  mediagruppe_enhets_id integer
);
create table oxa_hist_kunst.verk_klassifikasjon (
  klassifikasjons_ident integer primary key default nextval('oxa_hist_kunst.klassifikasjon_seq'),
  verksident            integer not null references oxa_hist_kunst.verk_ny on delete cascade,
  tittel                varchar(2100),
  motiv                 varchar(3000),
  grunnfagsillu_info    varchar(3000),
  grunnfagsillu         varchar(10),
  datering              varchar(1000),
  materiale_teknikk     varchar(1000),
  samling               varchar(1000),
  maal                  varchar(1000),
  kunstverk_type        varchar(1000),
  sted                  varchar(1000),
  skole                 varchar(1000),
  kulturkode            varchar(1000),
  landskode             varchar(1000),
  aarhundre             varchar(1000),
  teknikk_kode          varchar(1000),
  ikonografi            varchar(1000),
  samling_id            integer references oxa_hist_kunst.samling,
  kunstverk_type_id     integer references oxa_hist_kunst.kunstverk_type,
  skole_id              integer references oxa_hist_kunst.skole,
  proveniens_id         integer references oxa_hist_kunst.sted,
  oppbevaringssted_id   integer references oxa_hist_kunst.sted
);
alter table oxa_hist_kunst.verk_ny add foreign key (siste_klassifikasjon)
  references oxa_hist_kunst.verk_klassifikasjon deferrable initially deferred;
create table oxa_hist_kunst.verk_person (
  verk_person_id integer primary key default nextval('oxa_hist_kunst.detalj_seq'),
  verksident     integer not null references oxa_hist_kunst.verk_ny on delete cascade,
  person_id      integer not null references oxa_hist_kunst.person,
  personrolle_id integer not null references oxa_hist_kunst.personrolle
);
create index on oxa_hist_kunst.verk_person (verksident);
create table oxa_hist_kunst.klassifikasjon_kunstverk_type (
  klass_kunstverk_type_id integer primary key default nextval('oxa_hist_kunst.detalj_seq'),
  klassifikasjons_ident   integer not null references oxa_hist_kunst.verk_klassifikasjon on delete cascade,
  kunstverk_type_id       integer not null references oxa_hist_kunst.kunstverk_type
);
create table oxa_hist_kunst.klassifikasjon_ikonografi (
  klass_ikonografi_id integer primary key default nextval('oxa_hist_kunst.detalj_seq'),
  klassifikasjons_id  integer not null references oxa_hist_kunst.verk_klassifikasjon on delete cascade,
  ikonografi_id       integer not null references oxa_hist_kunst.iko_kat
);
create table oxa_hist_kunst.klassifikasjon_materiale (
  klass_materiale_id  integer primary key default nextval('oxa_hist_kunst.detalj_seq'),
  klassifikasjons_id  integer not null references oxa_hist_kunst.verk_klassifikasjon on delete cascade,
  material_teknikk_id integer not null references oxa_hist_kunst.material_teknikk,
  spesifisering       varchar(50)
);
create view oxa_hist_kunst.felles__original_kilde as select * from oxa_felles.original_kilde;

grant usage on schema oxa_hist_kunst to oxa_bruker, oxa_admin;
grant select on all tables in schema oxa_hist_kunst to oxa_bruker, oxa_admin;
grant insert, update, delete on all tables in schema oxa_hist_kunst to oxa_admin;
grant usage on all sequences in schema oxa_hist_kunst to oxa_admin;

reset role;
