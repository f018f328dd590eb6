-- The list schema: catalogues of saved object lists, their members, the report objects kept in
-- catalogues, and who may see and change them. Users change catalogues and lists only through
-- lister__pakke; they read the tables directly and see what they may read (row security).
set role oxa_eigar;

create schema lister;
grant usage on schema lister to public;

create table lister.lister__modus (
  modus_id integer primary key,
  modus    varchar(50) not null unique
);
insert into lister.lister__modus values
  (1, 'Privat'),
  (2, 'Gruppa kan lese'),
  (3, 'Gruppa kan skrive'),
  (4, 'Alle kan lese'),
  (5, 'Alle kan skrive');

create table lister.lister__katalogtyper (
  katalogtype varchar(30) primary key
);
insert into lister.lister__katalogtyper values ('NAVIGATOR'), ('SIST_AKSESSERT'), ('STANDARDNAVIGATOR');

-- Users by their logon name in upper case, as the client writes owners.
create table lister.lister__brukarar (
  usr  varchar(128) primary key check (usr = upper(usr)),
  namn varchar(100) not null
);

create table lister.lister__grupper (
  gruppe_id integer primary key,
  gruppe    varchar(100) not null unique
);

create table lister.lister__brukar_gruppe (
  usr       varchar(128) not null references lister.lister__brukarar on delete cascade,
  gruppe_id integer not null references lister.lister__grupper on delete cascade,
  primary key (usr, gruppe_id)
);
create index lister__brukar_gruppe_gruppe on lister.lister__brukar_gruppe (gruppe_id);

-- Catalogue 0 is the top ("Lister") and its own parent; a user's root catalogue hangs under it.
create sequence lister.lister__katalog_seq start 100;
create table lister.lister__katalog (
  katalog_id  integer primary key default nextval('lister.lister__katalog_seq'),
  namn        varchar(100) not null,
  forelder_id integer not null default 0 references lister.lister__katalog on delete cascade,
  usr         varchar(128) not null references lister.lister__brukarar,
  gruppe_id   integer references lister.lister__grupper on delete set null,
  modus       integer not null default 1 references lister.lister__modus,
  ekspandert  varchar(1) not null default 'N' check (ekspandert in ('Y', 'N')),
  katalogtype varchar(30) references lister.lister__katalogtyper,
  oppretta    timestamp(0) not null default localtimestamp(0),
  endra       timestamp(0) not null default localtimestamp(0),
  check (katalog_id <> forelder_id or katalog_id = 0)
);
alter sequence lister.lister__katalog_seq owned by lister.lister__katalog.katalog_id;
create index lister__katalog_forelder on lister.lister__katalog (forelder_id);
create index lister__katalog_usr on lister.lister__katalog (usr);

create sequence lister.lister__liste_seq start 100;
create table lister.lister__liste (
  liste_id               integer primary key default nextval('lister.lister__liste_seq'),
  katalog_id             integer not null references lister.lister__katalog on delete cascade,
  namn                   varchar(100) not null,
  usr                    varchar(128) not null references lister.lister__brukarar,
  gruppe_id              integer references lister.lister__grupper on delete set null,
  modus                  integer not null default 1 references lister.lister__modus,
  -- the objects' table; none for a list of several tables
  tabell_id              integer references oxa_metadata.skjema__tabell on delete set null,
  -- empty: a list of stored ids; "<Query>...": a stored query; anything else: a SELECT
  sporring               text,
  kommentar              varchar(4000),
  snarvegtype            varchar(30) check (snarvegtype in ('KATALOG', 'LISTE', 'SOKJESKJEMA')),
  snarveg_til_liste_id   integer references lister.lister__liste on delete cascade,
  snarveg_til_katalog_id integer references lister.lister__katalog on delete cascade,
  oppretta               timestamp(0) not null default localtimestamp(0),
  endra                  timestamp(0) not null default localtimestamp(0),
  brukardata             text,
  check (case snarvegtype
           when 'LISTE' then snarveg_til_liste_id is not null
           when 'KATALOG' then snarveg_til_katalog_id is not null
           when 'SOKJESKJEMA' then tabell_id is not null
           else snarveg_til_liste_id is null and snarveg_til_katalog_id is null
         end)
);
alter sequence lister.lister__liste_seq owned by lister.lister__liste.liste_id;
create index lister__liste_katalog on lister.lister__liste (katalog_id);
create index lister__liste_tabell on lister.lister__liste (tabell_id);

create table lister.lister__listedata (
  liste_id  integer not null references lister.lister__liste on delete cascade,
  tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  objekt_id integer not null,
  primary key (liste_id, tabell_id, objekt_id)
);
create index lister__listedata_objekt on lister.lister__listedata (tabell_id, objekt_id);

-- Reports kept in catalogues. The client moves and deletes them with plain statements.
create sequence lister.rapporter__rapport_seq start 100;
create table lister.rapporter__rapport (
  item_id     integer primary key default nextval('lister.rapporter__rapport_seq'),
  folder_id   integer not null references lister.lister__katalog on delete cascade,
  item_name   varchar(200) not null,
  skjema_navn varchar(30),
  tabell_navn varchar(100),
  usr         varchar(128) not null references lister.lister__brukarar,
  modus       integer not null default 1 references lister.lister__modus,
  gruppe_id   integer references lister.lister__grupper on delete set null
);
alter sequence lister.rapporter__rapport_seq owned by lister.rapporter__rapport.item_id;
create index rapporter__rapport_folder on lister.rapporter__rapport (folder_id);
