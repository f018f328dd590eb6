-- What the photo set-up of an upload picks from: the persons of the shared register with the
-- roles a person has in making a picture, the recording units (digital cameras and scanners,
-- analog cameras), the film formats and the base materials of analog originals. A process string
-- names a person and a role by their ids; the other values it carries as text.
--
-- Each collection schema sees the persons and roles as felles__person and felles__personrolle
-- (views on these tables), which is how the clients name them.
set role oxa_eigar;

create sequence oxa_felles.person_seq start 1000;
-- museums_id: the person universe (a museum's own register); null for persons every museum shares.
create table oxa_felles.person (
  person_id  integer primary key default nextval('oxa_felles.person_seq'),
  navn       varchar(200) not null,
  adresse    varchar(400),
  museums_id integer
);
create index person_navn on oxa_felles.person (upper(navn));

-- er_prosess_relatert '1': a role in making a picture (photographer, scanner operator), offered
-- by the photo set-up; the others are roles of persons in what a picture shows.
create table oxa_felles.personrolle (
  personrolle_id      integer primary key,
  navn                varchar(60) not null,
  er_prosess_relatert varchar(1) not null default '0' check (er_prosess_relatert in ('0', '1'))
);

-- enhets_type 1: a digital camera or scanner; 2: an analog camera.
create table oxa_felles.opptaksenhet (
  navn        varchar(100) not null,
  enhets_type integer not null check (enhets_type in (1, 2)),
  primary key (enhets_type, navn)
);

-- enhets_type 1: formats of film; 2: formats of reflex copies (prints on paper).
create table oxa_felles.filmformat (
  navn        varchar(100) not null,
  enhets_type integer not null check (enhets_type in (1, 2)),
  primary key (enhets_type, navn)
);

create table oxa_felles.basemateriale (
  navn varchar(100) primary key
);

grant select on oxa_felles.personrolle, oxa_felles.opptaksenhet, oxa_felles.filmformat,
  oxa_felles.basemateriale to public;
-- The person register is the site's to grant, as the media tables are (the demo in 90_demo).
