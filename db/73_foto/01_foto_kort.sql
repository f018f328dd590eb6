-- The photo cards of a photo archive (schema oxa_wek): a card with its current classification
-- (subject, dating, persons in roles, places, themes from a tree, genres), and the package
-- foto_kort_pakke that makes, classifies and removes cards. A card keeps every classification it
-- has had; siste_klassifikasjon names the current one.
set role oxa_eigar;

create schema oxa_wek;

create sequence oxa_wek.bruker_seq start 100;
create table oxa_wek.bruker (
  bruker_id integer primary key default nextval('oxa_wek.bruker_seq'),
  navn      varchar(100) not null,
  -- the logon the user works under, upper case
  oracle_id varchar(128) unique
);

create sequence oxa_wek.person_id_seq start 1000;
create table oxa_wek.person (
  person_id integer primary key default nextval('oxa_wek.person_id_seq'),
  navn      varchar(50) not null,
  adresse   varchar(100)
);
create index person_navn on oxa_wek.person (upper(navn) text_pattern_ops);

create table oxa_wek.personrolle (
  personrolle_id integer primary key,
  navn           varchar(30) not null
);

create sequence oxa_wek.sted_seq start 1000;
create table oxa_wek.sted (
  sted_id     integer primary key default nextval('oxa_wek.sted_seq'),
  nasjon      varchar(60),
  fylke       varchar(60),
  kommune     varchar(60),
  gaardsnavn  varchar(100),
  gnr         varchar(20),
  bnr         varchar(20),
  lokalitet   varchar(200),
  omraade     varchar(100),
  prestegjeld varchar(100),
  adresse     varchar(200)
);

create sequence oxa_wek.tema_seq start 1000;
create table oxa_wek.tema (
  tema_id       integer primary key default nextval('oxa_wek.tema_seq'),
  tema          varchar(100) not null,
  tema_id_super integer references oxa_wek.tema
);

create table oxa_wek.sjanger (
  sjanger_id   integer primary key,
  sjanger_navn varchar(100) not null
);

create table oxa_wek.webtilgangsstatus (
  webtilgangsstatus_id integer primary key,
  webtilgangsstatus    varchar(60) not null
);

create sequence oxa_wek.foto_kort_seq start 1;
create table oxa_wek.foto_kort (
  foto_kort_id          integer primary key default nextval('oxa_wek.foto_kort_seq'),
  tittel                varchar(250),
  tilvekstnr            varchar(50),
  samling               varchar(100),
  filnavn               varchar(250),
  kan_webpubliseres     varchar(1) default '0' check (kan_webpubliseres in ('0', '1')),
  registrert            varchar(1) default '0' check (registrert in ('0', '1')),
  registrert_dato       date,
  registrert_av         integer references oxa_wek.bruker,
  opprettet_dato        date default current_date,
  opprettet_av          varchar(128) default upper(session_user),
  webtilgangsstatus_id  integer references oxa_wek.webtilgangsstatus,
  mediagruppe_enhets_id integer,
  siste_klassifikasjon  integer
);

create sequence oxa_wek.klassifikasjon_seq start 1;
create table oxa_wek.foto_klassifikasjon (
  klassifikasjons_id integer primary key default nextval('oxa_wek.klassifikasjon_seq'),
  foto_kort_id       integer not null references oxa_wek.foto_kort on delete cascade,
  motivbeskrivelse   varchar(4000),
  annen_informasjon  varchar(4000),
  datering_dato      varchar(50),
  datering_fra       date,
  datering_til       date,
  datering_komm      varchar(1000),
  stedkommentar      varchar(1000),
  opprettet_dato     timestamp default localtimestamp(0)
);
create index foto_klassifikasjon_kort on oxa_wek.foto_klassifikasjon (foto_kort_id);
alter table oxa_wek.foto_kort add foreign key (siste_klassifikasjon) references oxa_wek.foto_klassifikasjon;

create table oxa_wek.klassifikasjon_person_rolle (
  klassifikasjons_id integer not null references oxa_wek.foto_klassifikasjon on delete cascade,
  person_id          integer not null references oxa_wek.person,
  personrolle_id     integer not null references oxa_wek.personrolle,
  primary key (klassifikasjons_id, person_id, personrolle_id)
);
create table oxa_wek.klassifikasjon_sted (
  klassifikasjons_id integer not null references oxa_wek.foto_klassifikasjon on delete cascade,
  sted_id            integer not null references oxa_wek.sted,
  primary key (klassifikasjons_id, sted_id)
);
create table oxa_wek.klassifikasjon_tema (
  klassifikasjons_id integer not null references oxa_wek.foto_klassifikasjon on delete cascade,
  tema_id            integer not null references oxa_wek.tema,
  primary key (klassifikasjons_id, tema_id)
);
create table oxa_wek.klassifikasjon_sjanger (
  klassifikasjons_id integer not null references oxa_wek.foto_klassifikasjon on delete cascade,
  sjanger_id         integer not null references oxa_wek.sjanger,
  primary key (klassifikasjons_id, sjanger_id)
);

-- The photograph a described row was made from: its default photograph among the media-group
-- units linked to it.
create view oxa_wek.felles__original_kilde as
select e.tabell_id as tabell_id_beskrivelse, e.rad_id as rad_id_beskrivelse,
       e.mediagruppe_enhet_id as mediagruppe_enhets_id, e.relasjon_id
  from oxa_felles.mediagruppe_eksterntobjekt e
 where e.er_default = '1';

-- The package ------------------------------------------------------------------------------------

create schema foto_kort_pakke;

-- Removes a card with its classifications and its links to photographs (the photographs stay).
create procedure foto_kort_pakke.fjern_kort(v_foto_kort_id numeric)
language plpgsql as $$
declare
  v_tabell integer;
begin
  update oxa_wek.foto_kort set siste_klassifikasjon = null where foto_kort_id = v_foto_kort_id;
  delete from oxa_wek.foto_klassifikasjon where foto_kort_id = v_foto_kort_id;
  delete from oxa_wek.foto_kort where foto_kort_id = v_foto_kort_id;
  if not found then
    raise exception 'Fotokortet % finnes ikke', v_foto_kort_id using errcode = 'P0002';
  end if;
  select tabell_id into v_tabell from oxa_metadata.skjema__tabell where upper(navn) = 'OXA_WEK.FOTO_KORT';
  delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = v_tabell and rad_id = v_foto_kort_id;
end $$;

-- A new card without classification; its number comes back in v_foto_kort_id.
create procedure foto_kort_pakke.new_empty_kort(inout v_foto_kort_id numeric, v_annen_arkivident varchar)
language plpgsql as $$
begin
  insert into oxa_wek.foto_kort (filnavn, opprettet_dato, opprettet_av)
  values (v_annen_arkivident, current_date, upper(session_user))
  returning foto_kort_id into v_foto_kort_id;
end $$;

-- A new classification of the card, made the card's current one; answers its id.
create function foto_kort_pakke.new_klassifikasjon(v_foto_kort_id numeric) returns numeric
language plpgsql as $$
declare
  v_id integer;
begin
  perform 1 from oxa_wek.foto_kort where foto_kort_id = v_foto_kort_id for update;
  if not found then
    raise exception 'Fotokortet % finnes ikke', v_foto_kort_id using errcode = 'P0002';
  end if;
  insert into oxa_wek.foto_klassifikasjon (foto_kort_id) values (v_foto_kort_id) returning klassifikasjons_id into v_id;
  update oxa_wek.foto_kort set siste_klassifikasjon = v_id where foto_kort_id = v_foto_kort_id;
  return v_id;
end $$;

reset role;
