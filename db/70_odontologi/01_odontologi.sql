-- The odontological collection (schema odonto): objects with their production, use and accession
-- events, the persons and places of those events, types and outlines, and the package ODONTOLOGI
-- (schema odontologi) through which every event, type and outline is written. The package's
-- routines run in the caller's transaction and commit nothing.
reset role;
select pg_temp.ensure_role('oxa_odontologi', 'nologin inherit');

set role oxa_eigar;
create schema odonto;

create sequence odonto.objekt_seq start 1000;
create table odonto.objekt (
  objekt_id             integer primary key,
  museumsnummer         varchar(100),
  emneord               varchar(100),
  varemerke             varchar(100),
  historikk             varchar(500),
  beskrivelse           varchar(500),
  mediagruppe_enhets_id integer,
  betegnelse            varchar(100),
  materiale             varchar(100),
  tilstand              varchar(100),
  innskrift             varchar(100),
  katalogdato           varchar(30),
  maal                  varchar(100),
  vekt                  varchar(100),
  stempel               varchar(100),
  form                  varchar(100),
  farge                 varchar(100)
);

create sequence odonto.person_seq start 1000;
create table odonto.person (
  person_id integer primary key default nextval('odonto.person_seq'),
  navn      varchar(200) not null,
  aktortype varchar(50)
);
create sequence odonto.sted_seq start 1000;
create table odonto.sted (
  sted_id   integer primary key default nextval('odonto.sted_seq'),
  lokalitet varchar(50) not null
);
create table odonto.hendelsestype (
  hendelsestype_id integer primary key,
  beskrivelse      varchar(100) not null unique
);
create sequence odonto.hendelse_seq start 1000;
create table odonto.hendelse (
  hendelse_id      integer primary key default nextval('odonto.hendelse_seq'),
  hendelsestype_id integer not null references odonto.hendelsestype,
  fra              varchar(100),
  til              varchar(100)
);
-- A person of an event in a role: 'PERSON' for production and use, 'FRA' and 'TIL' for an
-- accession (from whom, to whom). A row without a person says that the event has none.
create table odonto.hendelse__person__rolle (
  hendelses_id integer not null references odonto.hendelse on delete cascade,
  person_id    integer references odonto.person,
  rolle        varchar(10) not null default 'PERSON'
);
create index hendelse__person__rolle_h on odonto.hendelse__person__rolle (hendelses_id);
create table odonto.hendelse__sted__rolle (
  hendelses_id integer not null references odonto.hendelse on delete cascade,
  sted_id      integer references odonto.sted
);
create index hendelse__sted__rolle_h on odonto.hendelse__sted__rolle (hendelses_id);
create table odonto.objekt__hendelse (
  objekt_id    integer not null references odonto.objekt on delete cascade,
  hendelses_id integer not null references odonto.hendelse on delete cascade,
  primary key (objekt_id, hendelses_id)
);
create index objekt__hendelse_h on odonto.objekt__hendelse (hendelses_id);

create sequence odonto.typer_seq start 1000;
create table odonto.typer (
  type_id         integer primary key default nextval('odonto.typer_seq'),
  type_betegnelse varchar(100) not null
);
create sequence odonto.objekt__type_seq start 1000;
create table odonto.objekt__type (
  objekt__type_id integer primary key default nextval('odonto.objekt__type_seq'),
  objekt_id       integer not null references odonto.objekt on delete cascade,
  type_id         integer not null references odonto.typer
);
create index objekt__type_o on odonto.objekt__type (objekt_id);
create table odonto.outline (
  outline_nummer integer primary key,
  tittel         varchar(200) not null
);
create sequence odonto.objekt__outline_seq start 1000;
create table odonto.objekt__outline (
  objekt__outline_id integer primary key default nextval('odonto.objekt__outline_seq'),
  objekt_id          integer not null references odonto.objekt on delete cascade,
  outline_id         integer not null references odonto.outline
);
create index objekt__outline_o on odonto.objekt__outline (objekt_id);

insert into odonto.hendelsestype (hendelsestype_id, beskrivelse) values
  (1, 'PRODUKSJON'), (2, 'BRUK'), (3, 'AKSESJON GAVE'), (4, 'AKSESJON KJØP'), (5, 'AKSESJON DEPONERING');

select oxa_felles.lag_felles_mediagruppe_enhet('odonto', 'oxa_odontologi');

-- The package ----------------------------------------------------------------------------------------
create schema odontologi;

create function odontologi.get_hendelsestype_id(p_beskrivelse text) returns integer
language plpgsql stable as $$
declare
  v_id integer;
begin
  select hendelsestype_id into v_id from odonto.hendelsestype where beskrivelse = upper(p_beskrivelse);
  if v_id is null then
    raise exception 'Hendelsestypen % finnes ikke', p_beskrivelse using errcode = 'P0002';
  end if;
  return v_id;
end $$;

-- An event of the object, without persons or places.
create function odontologi.ny_hendelse(p_objekt_id numeric, p_hendelsestype_id numeric, p_fra text, p_til text)
returns integer language plpgsql as $$
declare
  v_h integer;
begin
  insert into odonto.hendelse (hendelsestype_id, fra, til) values (p_hendelsestype_id, p_fra, p_til)
  returning hendelse_id into v_h;
  insert into odonto.objekt__hendelse (objekt_id, hendelses_id) values (p_objekt_id, v_h);
  return v_h;
end $$;

create function odontologi.ny_person_hendelse(p_hendelse_id numeric, p_person_id numeric, p_rolle text)
returns integer language plpgsql as $$
begin
  insert into odonto.hendelse__person__rolle (hendelses_id, person_id, rolle)
  values (p_hendelse_id, p_person_id, coalesce(p_rolle, 'PERSON'));
  return p_hendelse_id;
end $$;

create function odontologi.nytt_sted_hendelse(p_hendelse_id numeric, p_sted_id numeric)
returns integer language plpgsql as $$
begin
  insert into odonto.hendelse__sted__rolle (hendelses_id, sted_id) values (p_hendelse_id, p_sted_id);
  return p_hendelse_id;
end $$;

create function odontologi.ny_aksesjon(v_objekt_id numeric, v_hendelsestype_id numeric, v_fra text, v_til text,
                                       v_sted_id numeric, v_fraperson_id numeric, v_tilperson_id numeric)
returns integer language plpgsql as $$
declare
  v_h integer;
begin
  if v_hendelsestype_id is null then
    raise exception 'Aksesjonen må ha en aksesjonstype' using errcode = '23502';
  end if;
  v_h := odontologi.ny_hendelse(v_objekt_id, v_hendelsestype_id, v_fra, v_til);
  perform odontologi.ny_person_hendelse(v_h, v_fraperson_id, 'FRA');
  perform odontologi.ny_person_hendelse(v_h, v_tilperson_id, 'TIL');
  perform odontologi.nytt_sted_hendelse(v_h, v_sted_id);
  return v_h;
end $$;

create procedure odontologi.oppdater_aksesjon(i_hendelse_id numeric, v_hendelsestype_id numeric, v_fra text,
                                              v_til text, v_sted_id numeric, v_fraperson_id numeric,
                                              v_tilperson_id numeric)
language plpgsql as $$
begin
  update odonto.hendelse set hendelsestype_id = v_hendelsestype_id, fra = v_fra, til = v_til
   where hendelse_id = i_hendelse_id;
  update odonto.hendelse__person__rolle set person_id = v_fraperson_id
   where hendelses_id = i_hendelse_id and rolle = 'FRA';
  update odonto.hendelse__person__rolle set person_id = v_tilperson_id
   where hendelses_id = i_hendelse_id and rolle = 'TIL';
  update odonto.hendelse__sted__rolle set sted_id = v_sted_id where hendelses_id = i_hendelse_id;
end $$;

create procedure odontologi.oppdater_hendelse(i_hendelse_id numeric, i_person_id numeric, i_sted_id numeric,
                                              i_fra text, i_til text)
language plpgsql as $$
begin
  update odonto.hendelse set fra = i_fra, til = i_til where hendelse_id = i_hendelse_id;
  update odonto.hendelse__person__rolle set person_id = i_person_id where hendelses_id = i_hendelse_id;
  update odonto.hendelse__sted__rolle set sted_id = i_sted_id where hendelses_id = i_hendelse_id;
end $$;

create function odontologi.ny_objekt__type(v_objekt_id numeric, v_type_id numeric) returns integer
language sql as $$
  insert into odonto.objekt__type (objekt_id, type_id) values (v_objekt_id, v_type_id) returning objekt__type_id
$$;
create function odontologi.ny_objekt__outline(v_objekt_id numeric, v_outline_id numeric) returns integer
language sql as $$
  insert into odonto.objekt__outline (objekt_id, outline_id) values (v_objekt_id, v_outline_id)
  returning objekt__outline_id
$$;
create procedure odontologi.oppdater_objekt__type(v_objekt__type_id numeric, v_type_id numeric)
language sql as $$ update odonto.objekt__type set type_id = v_type_id where objekt__type_id = v_objekt__type_id $$;
create procedure odontologi.oppdater_objekt__outline(v_objekt__outline_id numeric, v_outline_id numeric)
language sql as $$
  update odonto.objekt__outline set outline_id = v_outline_id where objekt__outline_id = v_objekt__outline_id
$$;
create procedure odontologi.slett_type(v_objekt__type_id numeric)
language sql as $$ delete from odonto.objekt__type where objekt__type_id = v_objekt__type_id $$;
create procedure odontologi.slett_outline(v_objekt__outline_id numeric)
language sql as $$ delete from odonto.objekt__outline where objekt__outline_id = v_objekt__outline_id $$;

-- An event goes with its persons and places (cascade) once no object holds it any more.
create procedure odontologi.slett_hendelse(v_objekt_id numeric, v_hendelse_id numeric)
language plpgsql as $$
begin
  delete from odonto.objekt__hendelse where objekt_id = v_objekt_id and hendelses_id = v_hendelse_id;
  delete from odonto.hendelse h where h.hendelse_id = v_hendelse_id
     and not exists (select 1 from odonto.objekt__hendelse oh where oh.hendelses_id = h.hendelse_id);
end $$;
create procedure odontologi.slett_aksesjon(v_objekt_id numeric, v_hendelse_id numeric)
language plpgsql as $$
begin
  call odontologi.slett_hendelse(v_objekt_id, v_hendelse_id);
end $$;

-- The object with its events, types and outlines.
create procedure odontologi.slett_objekt(v_objekt_id numeric)
language plpgsql as $$
declare
  v_h integer;
begin
  for v_h in select hendelses_id from odonto.objekt__hendelse where objekt_id = v_objekt_id loop
    call odontologi.slett_hendelse(v_objekt_id, v_h);
  end loop;
  delete from odonto.objekt__type where objekt_id = v_objekt_id;
  delete from odonto.objekt__outline where objekt_id = v_objekt_id;
end $$;

reset role;
grant usage on schema odonto, odontologi to oxa_odontologi;
grant select, insert, update, delete on all tables in schema odonto to oxa_odontologi;
grant usage, select on all sequences in schema odonto to oxa_odontologi;
grant execute on all functions in schema odontologi to oxa_odontologi;
grant execute on all procedures in schema odontologi to oxa_odontologi;
grant select, insert, update, delete on oxa_felles.media_fil, oxa_felles.media_kjelde,
  oxa_felles.mediagruppe_enhet, oxa_felles.mediagruppe_eksterntobjekt to oxa_odontologi;
grant usage on sequence oxa_felles.mediafil_seq, oxa_felles.mediagruppe_enhet_seq to oxa_odontologi;
