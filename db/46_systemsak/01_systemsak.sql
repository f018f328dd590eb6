-- The two case logs: the system's own (oxa_system.systemsak) and the museum system's
-- (museumsystem.systemsak), each numbered by a sequence of its own so that two users making a
-- case at the same moment get two numbers. The museum system's cases are made by the package
-- oxa_museum_systemsak. Everyone with the user role reads them; administrators write them.
set role oxa_eigar;

create schema oxa_system;
create sequence oxa_system.systemsak_seq;
create table oxa_system.systemsak (
  saksnr                  integer primary key default nextval('oxa_system.systemsak_seq'),
  innmeldtdato            timestamp(0) default current_date,
  objekter                varchar(2000),
  ansvarlig               varchar(20),
  prioritering            integer,
  status                  varchar(20),
  statusdato              timestamp(0),
  variant_av              numeric,
  kategori                varchar(30),
  beskrivelse             varchar(4000),
  forslag                 varchar(4000),
  losning                 varchar(4000),
  losningsdato            timestamp(0),
  kommentar_bruker        varchar(4000),
  kommentar_bruker_dato   timestamp(0),
  kommentar_faglig        varchar(4000),
  kommentar_faglig_dato   timestamp(0),
  kommentar_utvikler      varchar(4000),
  kommentar_utvikler_dato timestamp(0)
);
alter sequence oxa_system.systemsak_seq owned by oxa_system.systemsak.saksnr;

create schema museumsystem;
create sequence museumsystem.systemsak_seq;
create table museumsystem.systemsak (
  saksnr              integer primary key default nextval('museumsystem.systemsak_seq'),
  gjenstander         varchar(2000),
  beskrivelse         varchar(4000),
  forslag             varchar(4000),
  losning             varchar(4000),
  prioritering        integer,
  status              varchar(20),
  innmeldtdato        timestamp(0) default current_date,
  losningsdato        timestamp(0),
  statusdato          timestamp(0),
  kategori            varchar(30),
  ansvarlig           varchar(20),
  variant_av          numeric,
  pelkonkommentar     varchar(2000),
  pelkonkommentardato timestamp(0),
  holvkommentar       varchar(2000),
  holvkommentardato   timestamp(0),
  talmekkommentar     varchar(2000),
  talmekkommentardato timestamp(0)
);
alter sequence museumsystem.systemsak_seq owned by museumsystem.systemsak.saksnr;

-- The package: NEW_SAK makes a case with the next number and today's date, in the caller's
-- transaction, and answers its number in V_ID (whatever V_ID held). It runs with the caller's
-- rights and says in words for the user when the caller may not make cases.
create schema oxa_museum_systemsak;
create procedure oxa_museum_systemsak.new_sak(inout v_id integer)
language plpgsql as $$
begin
  if not pg_has_role(current_user, 'oxa_admin', 'USAGE') then
    raise exception using errcode = '42501',
      message = 'Du har ikke rett til å opprette systemsaker. Det krever administratorrollen OXA_ADMIN.';
  end if;
  insert into museumsystem.systemsak (innmeldtdato) values (current_date) returning saksnr into v_id;
end $$;

grant usage on schema oxa_system, museumsystem, oxa_museum_systemsak to oxa_bruker, oxa_admin;
grant select on oxa_system.systemsak, museumsystem.systemsak to oxa_bruker, oxa_admin;
grant insert, update, delete on oxa_system.systemsak, museumsystem.systemsak to oxa_admin;
grant usage on sequence oxa_system.systemsak_seq, museumsystem.systemsak_seq to oxa_admin;
grant execute on procedure oxa_museum_systemsak.new_sak(integer) to oxa_bruker, oxa_admin;

reset role;
