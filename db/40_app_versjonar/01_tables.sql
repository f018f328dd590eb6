-- Program and package versions kept in the database, and the viewers the packages provide.
--
-- An administrator stores a new version of the program or of a package file: the file compressed
-- as one zlib stream, its size, and a signature over its SHA-256 made with the site's private key.
-- Every client compares its own files with the version the views below name for it and upgrades
-- itself from the stored file once the signature holds.
--
-- ktrl#les_rolle is the role a user must hold to be offered a version; null offers it to all.
-- The name keeps the '#' of old, so it is quoted wherever it is written.
set role oxa_eigar;

-- Versions are the four 16-bit parts of the file version in one signed 64-bit number.

create table oxa_metadata.app__applikasjon (
  app_id  varchar(100) primary key check (app_id = upper(app_id)),
  app_namn varchar(100) not null
);

create table oxa_metadata.app__app_versjonar (
  app_id           varchar(100) not null references oxa_metadata.app__applikasjon,
  versjon          bigint not null,
  binkode          bytea not null default ''::bytea,
  bytes            bigint not null check (bytes >= 0),
  signatur         bytea,
  "ktrl#les_rolle" varchar(30),
  registrert       timestamp not null default localtimestamp,
  primary key (app_id, versjon)
);

create table oxa_metadata.app__pakke (
  pakke_namn    varchar(100) not null,
  -- The id is the file name in upper case, as every row that names a package writes it.
  pakke_id      varchar(100) generated always as (upper(pakke_namn)) stored primary key,
  reg_prosedyre varchar(100),
  katalog       varchar(200) not null default '{app}'
);

create table oxa_metadata.app__pakke_versjonar (
  pakke_id         varchar(100) not null references oxa_metadata.app__pakke on delete cascade,
  versjon          bigint not null,
  bpl              bytea not null default ''::bytea,
  bytes            bigint not null check (bytes >= 0),
  signatur         bytea,
  "ktrl#les_rolle" varchar(30),
  registrert       timestamp not null default localtimestamp,
  primary key (pakke_id, versjon)
);

create table oxa_metadata.app__app_pakke_ver_kpl (
  app_id        varchar(100) not null,
  app_versjon   bigint not null,
  pakke_id      varchar(100) not null,
  pakke_versjon bigint not null,
  primary key (app_id, app_versjon, pakke_id),
  foreign key (app_id, app_versjon) references oxa_metadata.app__app_versjonar on delete cascade,
  foreign key (pakke_id, pakke_versjon) references oxa_metadata.app__pakke_versjonar on delete cascade
);

create table oxa_metadata.app__pakke_versjonar_kopling (
  pakke_id       varchar(100) not null,
  versjon        bigint not null,
  basis_pakke_id varchar(100) not null,
  basis_versjon  bigint not null,
  primary key (pakke_id, versjon, basis_pakke_id, basis_versjon),
  foreign key (pakke_id, versjon) references oxa_metadata.app__pakke_versjonar on delete cascade,
  foreign key (basis_pakke_id, basis_versjon) references oxa_metadata.app__pakke_versjonar on delete cascade
);

-- Viewers that the packages provide, and which tables they may show.
create table oxa_metadata.app__viewer (
  viewer_id   varchar(100) primary key,
  viewer_namn varchar(100) not null unique,
  prioritet   integer not null default 1
);

-- The id takes the name when none is given, so an insert of the name alone answers its id.
create function oxa_metadata.app__viewer_id_fra_namn() returns trigger
language plpgsql as $$
begin
  new.viewer_id := coalesce(new.viewer_id, new.viewer_namn);
  return new;
end $$;
create trigger app__viewer_id before insert on oxa_metadata.app__viewer
  for each row execute function oxa_metadata.app__viewer_id_fra_namn();

create table oxa_metadata.app__viewer_pakke (
  viewer_id varchar(100) not null references oxa_metadata.app__viewer on update cascade on delete cascade,
  pakke_id  varchar(100) not null references oxa_metadata.app__pakke on delete cascade,
  primary key (viewer_id, pakke_id)
);

-- A connection takes the viewer's packages and priority unless it names a package or a priority
-- of its own (set-up scripts do, through app__tabell_viewer).
create table oxa_metadata.app__viewer_tabell (
  viewer_id        varchar(100) not null references oxa_metadata.app__viewer on update cascade on delete cascade,
  tabell_id        integer not null,
  "ktrl#les_rolle" varchar(30),
  pakke_id         varchar(100),
  prioritet        integer
);
create unique index app__viewer_tabell_uk
  on oxa_metadata.app__viewer_tabell (viewer_id, tabell_id, (coalesce(pakke_id, '')));

-- May the logon user see a version with this access role? The role is named as Oracle wrote
-- it (upper case); an unknown role offers the version to nobody.
create function oxa_metadata.app__har_tilgang(p_rolle text) returns boolean
language sql stable as $$
  select p_rolle is null
      or exists (select 1 from pg_roles r
                  where r.rolname = lower(p_rolle)
                    and pg_has_role(session_user, r.oid, 'MEMBER'))
$$;

-- The version each client must have: the newest one the user may see.
create view oxa_metadata.app__app_versjon as
  select distinct on (v.app_id) a.app_namn, v.app_id, v.versjon, v.bytes, '{app}'::varchar as katalog
    from oxa_metadata.app__app_versjonar v
    join oxa_metadata.app__applikasjon a on a.app_id = v.app_id
   where oxa_metadata.app__har_tilgang(v."ktrl#les_rolle")
   order by v.app_id, v.versjon desc;

create view oxa_metadata.app__pakke_versjon as
  select distinct on (v.pakke_id) p.pakke_namn, v.pakke_id, v.versjon, v.bytes, p.katalog
    from oxa_metadata.app__pakke_versjonar v
    join oxa_metadata.app__pakke p on p.pakke_id = v.pakke_id
   where oxa_metadata.app__har_tilgang(v."ktrl#les_rolle")
   order by v.pakke_id, v.versjon desc;

-- Every stored version with its file and signature, for those who may see it.
create view oxa_metadata.app__app_versjon_alle as
  select app_id, versjon, binkode, bytes, signatur
    from oxa_metadata.app__app_versjonar
   where oxa_metadata.app__har_tilgang("ktrl#les_rolle");

create view oxa_metadata.app__pakke_versjon_alle as
  select pakke_id, versjon, bpl, bytes, signatur
    from oxa_metadata.app__pakke_versjonar
   where oxa_metadata.app__har_tilgang("ktrl#les_rolle");

-- Clients read the versions at start-up, before any role is enabled; only administrators store,
-- change and delete them.
grant select on oxa_metadata.app__app_versjon, oxa_metadata.app__pakke_versjon,
                oxa_metadata.app__app_versjon_alle, oxa_metadata.app__pakke_versjon_alle
  to public;
grant execute on function oxa_metadata.app__har_tilgang(text) to public;
grant select on oxa_metadata.app__viewer, oxa_metadata.app__viewer_pakke, oxa_metadata.app__viewer_tabell
  to public;
grant select, insert, update, delete on oxa_metadata.app__applikasjon, oxa_metadata.app__app_versjonar,
                                        oxa_metadata.app__pakke, oxa_metadata.app__pakke_versjonar,
                                        oxa_metadata.app__app_pakke_ver_kpl,
                                        oxa_metadata.app__pakke_versjonar_kopling,
                                        oxa_metadata.app__viewer, oxa_metadata.app__viewer_pakke,
                                        oxa_metadata.app__viewer_tabell
  to oxa_admin;

reset role;
