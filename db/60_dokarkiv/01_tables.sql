-- The archive of scanned documents (schema dokarkiv): physical documents in folders, the logical
-- documents found in their pages with senders, receivers and journal numbers, the cases they refer
-- to with themes, places, archive types and museum-number ranges, and the registers behind them
-- (counties, municipalities, farms, projects, persons). Users read these tables; every change goes
-- through the package topark (02_topark.sql), which keeps the rows of a document together.
set role oxa_eigar;
create schema dokarkiv;
grant usage on schema dokarkiv to public;

-- Registers ----------------------------------------------------------------------------------------

create table dokarkiv.fylke (
  nr   integer primary key,
  navn varchar(100) not null
);
create table dokarkiv.kommune (
  id       integer primary key,
  navn     varchar(100) not null,
  id_fylke integer not null references dokarkiv.fylke
);
-- The place register: farms (gnr/bnr) in their municipality and county.
create table dokarkiv.admsted1 (
  id_sted     integer primary key,
  gnavn       varchar(100),
  gnr         integer,
  bruksnr     integer,
  bruksnavn   varchar(100),
  festenr     integer,
  id_kommune  integer references dokarkiv.kommune,
  kommunenavn varchar(100),
  id_fylke    integer references dokarkiv.fylke
);

create sequence dokarkiv.mappe_seq start 100;
-- A folder of documents: a farm's (id_admsted1) or a project's (prosjekt.mappe_id).
create table dokarkiv.mappe (
  id          integer primary key default nextval('dokarkiv.mappe_seq'),
  navn        varchar(200) not null,
  id_admsted1 integer references dokarkiv.admsted1
);
create table dokarkiv.prosjekt (
  id       integer primary key,
  navn     varchar(200) not null,
  mappe_id integer not null references dokarkiv.mappe
);

create table dokarkiv.oppbevaringssted (
  id   integer primary key,
  navn varchar(200) not null
);
-- Registrars, proof-readers and scanning staff.
create table dokarkiv.person (
  id   integer primary key,
  navn varchar(200) not null
);
create table dokarkiv.dokumenttype (
  id          integer primary key,
  beskrivelse varchar(200) not null
);
create table dokarkiv.arkivtype (
  id          integer primary key,
  beskrivelse varchar(200) not null
);
create table dokarkiv.hendelse (
  id          integer primary key,
  beskrivelse varchar(1000)
);

create sequence dokarkiv.juridisk_person_seq start 1000;
-- A person or institution that sends or receives documents.
create table dokarkiv.juridisk_person (
  id           integer primary key,
  navn         varchar(200) not null,
  adresse      varchar(400),
  stilling     varchar(200),
  er_institutt varchar(1) check (er_institutt in ('0', '1'))
);

create sequence dokarkiv.sak_seq start 1000;
create table dokarkiv.sak (
  id          integer primary key,
  id_hendelse integer references dokarkiv.hendelse
);

-- Documents ----------------------------------------------------------------------------------------

create sequence dokarkiv.fysisk_dokument_seq start 100000;
create sequence dokarkiv.doknr_seq start 100000;
create table dokarkiv.fysisk_dokument (
  doknr               integer primary key check (doknr > 0),
  id_mappe            integer references dokarkiv.mappe,
  antallsider         integer,
  id_scanningsperson  integer references dokarkiv.person,
  registrert          varchar(1),
  scanningsdato       date,
  tilgangssatus       integer,
  id_oppbevaringssted integer references dokarkiv.oppbevaringssted,
  kartnr              varchar(60),
  journalnr           varchar(60),
  -- the name of the whole document file, for an archive that keeps documents as files
  dokfilnavn          varchar(400)
);
create index fysisk_dokument_mappe on dokarkiv.fysisk_dokument (id_mappe);

create sequence dokarkiv.logisk_dokument_seq start 1000;
create table dokarkiv.logisk_dokument (
  id                        integer primary key,
  fysisk_dokument_nr        integer not null references dokarkiv.fysisk_dokument,
  dato                      date,
  fradato                   date,
  tildato                   date,
  id_dokumenttype           integer references dokarkiv.dokumenttype,
  id_registreringssignatur  integer references dokarkiv.person,
  id_korrekturperson        integer references dokarkiv.person,
  id_faglig_korrekturperson integer references dokarkiv.person,
  registreringsdato         date,
  korrekturdato             date,
  faglig_korrekturdato      date,
  merknad                   varchar(1024),
  vedlegg                   varchar(256),
  usikker                   varchar(1) check (usikker in ('0', '1')),
  er_vedlegg                varchar(1) check (er_vedlegg in ('0', '1')),
  er_kopi                   varchar(1) check (er_kopi in ('0', '1')),
  side_henvisning           integer,
  kartnr                    varchar(60),
  tittel                    varchar(200)
);
create index logisk_dokument_fysisk on dokarkiv.logisk_dokument (fysisk_dokument_nr);

create table dokarkiv.avsender (
  logisk_dokument    integer not null references dokarkiv.logisk_dokument,
  juridisk_person_id integer not null references dokarkiv.juridisk_person,
  primary key (logisk_dokument, juridisk_person_id)
);
create table dokarkiv.mottaker (
  logisk_dokument    integer not null references dokarkiv.logisk_dokument,
  juridisk_person_id integer not null references dokarkiv.juridisk_person,
  primary key (logisk_dokument, juridisk_person_id)
);
create table dokarkiv.journalnr_for_dokument (
  logisk_dokument_id integer not null references dokarkiv.logisk_dokument,
  journalnr          varchar(60) not null,
  primary key (logisk_dokument_id, journalnr)
);

create sequence dokarkiv.sak_i_dokument_seq start 1000;
-- A case (and its event) that a logical document refers to.
create table dokarkiv.sak_i_dokument (
  sak_i_dokument_id  integer primary key,
  logisk_dokument_id integer not null references dokarkiv.logisk_dokument,
  sak_id             integer references dokarkiv.sak,
  hendelse_id        integer references dokarkiv.hendelse
);
create table dokarkiv.tema_for_sak_i_dokument (
  sak_i_dokument_id integer not null references dokarkiv.sak_i_dokument,
  beskrivelse       varchar(400) not null,
  primary key (sak_i_dokument_id, beskrivelse)
);
create table dokarkiv.sted_for_sak_i_dokument (
  sak_i_dokument_id integer not null references dokarkiv.sak_i_dokument,
  id_sted           integer not null references dokarkiv.admsted1,
  primary key (sak_i_dokument_id, id_sted)
);
create table dokarkiv.arkivtype_i_sak_i_dokument (
  sak_i_dokument_id integer not null references dokarkiv.sak_i_dokument,
  arkivtype_id      integer not null references dokarkiv.arkivtype,
  antall            integer,
  primary key (sak_i_dokument_id, arkivtype_id)
);
create sequence dokarkiv.gjenstand_i_sak_i_dokument_seq start 1000;
create table dokarkiv.gjenstand_i_sak_i_dokument (
  id                integer primary key,
  sak_i_dokument_id integer not null references dokarkiv.sak_i_dokument,
  museumsnr_fra     varchar(60),
  museumsnr_til     varchar(60)
);

-- The page number of each scanned page file of a document. The file itself is a media file of the
-- document (oxa_felles.media_fil with the document table's id and the DOKNR); it takes its page
-- number with it when it goes.
create table dokarkiv.dokument_side (
  mediafil_id integer primary key references oxa_felles.media_fil on delete cascade,
  doknr       integer not null references dokarkiv.fysisk_dokument,
  sidenummer  integer not null check (sidenummer > 0),
  -- the page's stamp picture, made when the page gets its number
  frimerke    bytea
);
create index dokument_side_doknr on dokarkiv.dokument_side (doknr, sidenummer);
