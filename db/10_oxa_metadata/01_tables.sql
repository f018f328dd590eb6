-- The metadata schema: the applications, their tables, fields, keys and categories, and what
-- the client keeps per table (layouts, search set-ups, operations, reports, tree node types,
-- copy set-ups, graphic symbols).
--
-- Flag columns hold the texts the client reads: '0'/'1' for fields, layouts, keys and
-- stylesheets; 'YES'/'NO' (or TRUE/FALSE, 1/0) for operations.
set role oxa_eigar;

create schema oxa_metadata;

-- Applications and categories -------------------------------------------------------------------

create table oxa_metadata.skjema__applikasjon (
  applikasjon_id integer primary key,
  navn           varchar(100) not null unique,
  beskrivelse    varchar(4000)
);
comment on table oxa_metadata.skjema__applikasjon is
  'Applikasjonar: kvar har sitt utval av tabellar. Klienten startar med -1 når ingen er valt.';

create table oxa_metadata.skjema__tabell_kategori (
  kategori_id       integer primary key,
  navn              varchar(100) not null,
  super_kategori_id integer references oxa_metadata.skjema__tabell_kategori,
  beskrivelse       varchar(4000),
  check (super_kategori_id is distinct from kategori_id)
);

-- Tables ------------------------------------------------------------------------------------------

create table oxa_metadata.skjema__tabell (
  tabell_id                integer primary key,
  -- NAVN may carry the schema (EKS.TING); SKJEMA names it when NAVN does not.
  navn                     varchar(100) not null,
  display_navn             varchar(100),
  -- 1 an ordinary table (search-and-browse window), 2 a reference table (reference-table editor)
  tabell_type              integer not null default 1 check (tabell_type in (1, 2, 3)),
  primaer_nokkel_felt      varchar(30),
  -- 1: duplicate rows may be merged into one in the reference-table editor
  normalisering            integer not null default 0 check (normalisering in (0, 1)),
  default_felt_oppsett_id  integer,
  kategori_id              integer references oxa_metadata.skjema__tabell_kategori,
  liste_query              varchar(4000),
  skjema                   varchar(30),
  sekvens                  varchar(61),
  default_soeke_oppsett_id integer,
  sorteringsnr             integer,
  objektviser_flapp_tittel varchar(100),
  beskrivelse_kort         varchar(4000),
  primaer_soeke_felt       varchar(30),
  representerer_tabell_id  integer references oxa_metadata.skjema__tabell,
  bruk_init_oppsett        integer not null default 0 check (bruk_init_oppsett in (0, 1)),
  -- the table's icon in the formats "16x16" and "32x32" (PNG)
  ikon_lite                bytea,
  ikon_stort               bytea
);
create unique index skjema__tabell_navn_uk on oxa_metadata.skjema__tabell (upper(navn), upper(coalesce(skjema, '')));

create table oxa_metadata.skjema__tabell_for_appl (
  applikasjon_id integer not null references oxa_metadata.skjema__applikasjon on delete cascade,
  tabell_id      integer not null references oxa_metadata.skjema__tabell on delete cascade,
  primary key (applikasjon_id, tabell_id)
);
create index skjema__tabell_for_appl_tabell on oxa_metadata.skjema__tabell_for_appl (tabell_id);

-- Fields ------------------------------------------------------------------------------------------

create table oxa_metadata.skjema__felt (
  felt_id              integer primary key,
  tabell_id            integer not null references oxa_metadata.skjema__tabell on delete cascade,
  navn                 varchar(30) not null,
  display_navn         varchar(100),
  default_bredde       integer check (default_bredde >= 0),
  -- the Oracle type name the client maps to a field type
  data_type            varchar(30) not null check (upper(data_type) in (
                         'VARCHAR2', 'CHAR', 'ROWID', 'NUMBER', 'FLOAT', 'INTEGER', 'DATE',
                         'BOOLEAN', 'PL/SQL BOOLEAN', 'LONG', 'LONG RAW', 'CLOB', 'XMLTYPE',
                         'BLOB', 'BFILE', 'ORDIMAGE', 'ORDAUDIO', 'ORDVIDEO')),
  data_lengde          integer check (data_lengde >= 0),
  ignorer              varchar(1) not null default '0' check (ignorer in ('0', '1')),
  er_kontekst_felt     varchar(1) not null default '0' check (er_kontekst_felt in ('0', '1')),
  inkluder_i_kopiering varchar(1) not null default '0' check (inkluder_i_kopiering in ('0', '1')),
  er_obligatorisk      varchar(1) not null default '0' check (er_obligatorisk in ('0', '1')),
  -- 0 mixed case, 1 upper case, 2 lower case
  bokstav_type         integer not null default 0 check (bokstav_type in (0, 1, 2)),
  default_soeke_type   integer not null default 0 check (default_soeke_type between 0 and 3),
  mime_type            varchar(80),
  popup_query          varchar(4000),
  popup_type           integer not null default 0 check (popup_type in (0, 1, 2)),
  beskrivelse_kort     varchar(4000),
  sorteringsnr         integer
);
create unique index skjema__felt_navn_uk on oxa_metadata.skjema__felt (tabell_id, upper(navn));

-- Foreign keys between metadata tables; FELT_PAR lists from-field and to-field names in turn,
-- each followed by "#".
create table oxa_metadata.skjema__fremmed_nokkel (
  nokkel_id     integer primary key,
  navn          varchar(100) not null unique,
  display_navn  varchar(100),
  fra_tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  til_tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  bruk_invers   varchar(1) not null default '0' check (bruk_invers in ('0', '1')),
  felt_par      varchar(400) not null check (felt_par ~ '^([^#]+#[^#]+#)+$'),
  ignorer       varchar(1) not null default '0' check (ignorer in ('0', '1'))
);
create index skjema__fremmed_nokkel_fra on oxa_metadata.skjema__fremmed_nokkel (fra_tabell_id);
create index skjema__fremmed_nokkel_til on oxa_metadata.skjema__fremmed_nokkel (til_tabell_id);

-- Graphic symbols ------------------------------------------------------------------------------

create table oxa_metadata.oxa__image_format (
  name   varchar(30) primary key,
  height integer not null check (height > 0),
  width  integer not null check (width > 0)
);

create table oxa_metadata.oxa__image (
  name   varchar(100) not null,
  format varchar(30) not null references oxa_metadata.oxa__image_format,
  image  compat.ordimage not null,
  primary key (name, format)
);
create index oxa__image_format_ix on oxa_metadata.oxa__image (format);

-- picture format and largest size of an image field
create table oxa_metadata.skjema__bilde_felt (
  felt_id     integer primary key references oxa_metadata.skjema__felt on delete cascade,
  format      varchar(30) not null references oxa_metadata.oxa__image_format,
  maks_bredde integer not null check (maks_bredde > 0),
  maks_hoyde  integer not null check (maks_hoyde > 0)
);

-- Stored result layouts and search set-ups ---------------------------------------------------------

create sequence oxa_metadata.skjema__felt_oppsett_seq start 1000;
create table oxa_metadata.skjema__felt_oppsett (
  felt_oppsett_id      integer primary key default nextval('oxa_metadata.skjema__felt_oppsett_seq'),
  navn                 varchar(100) not null,
  tabell_id            integer not null references oxa_metadata.skjema__tabell on delete cascade,
  felt_oppsett_innhold text,
  vis_alle             varchar(1) check (vis_alle in ('0', '1')),
  -- empty, '.NONE.', '.PK.' or the name of a sort field
  sortering            varchar(100)
);
alter sequence oxa_metadata.skjema__felt_oppsett_seq owned by oxa_metadata.skjema__felt_oppsett.felt_oppsett_id;
create index skjema__felt_oppsett_tabell on oxa_metadata.skjema__felt_oppsett (tabell_id);

create sequence oxa_metadata.skjema__soeke_oppsett_seq start 1000;
create table oxa_metadata.skjema__soeke_oppsett (
  soeke_oppsett_id      integer primary key default nextval('oxa_metadata.skjema__soeke_oppsett_seq'),
  type_id               integer not null references oxa_metadata.skjema__tabell on delete cascade,
  navn                  varchar(100),
  beskrivelse           varchar(4000),
  soeke_oppsett_innhold text
);
alter sequence oxa_metadata.skjema__soeke_oppsett_seq owned by oxa_metadata.skjema__soeke_oppsett.soeke_oppsett_id;
create index skjema__soeke_oppsett_type on oxa_metadata.skjema__soeke_oppsett (type_id);

-- Initial set-ups: the preset values new objects of a table start from. The client reads and
-- edits them through v_skjema__init_oppsett__som_so, in the columns of a search set-up.
create sequence oxa_metadata.skjema__init_oppsett_seq start 1000;
create table oxa_metadata.skjema__init_oppsett (
  init_oppsett_id      integer primary key default nextval('oxa_metadata.skjema__init_oppsett_seq'),
  tabell_id            integer not null references oxa_metadata.skjema__tabell on delete cascade,
  navn                 varchar(100),
  beskrivelse          varchar(4000),
  init_oppsett_innhold text
);
alter sequence oxa_metadata.skjema__init_oppsett_seq owned by oxa_metadata.skjema__init_oppsett.init_oppsett_id;
create index skjema__init_oppsett_tabell on oxa_metadata.skjema__init_oppsett (tabell_id);

-- A layout named as a table's default goes back to none when it is deleted.
alter table oxa_metadata.skjema__tabell
  add foreign key (default_felt_oppsett_id) references oxa_metadata.skjema__felt_oppsett on delete set null,
  add foreign key (default_soeke_oppsett_id) references oxa_metadata.skjema__soeke_oppsett on delete set null;

-- The client writes 0 for "no default" (the full search tree, no layout); stored as none.
create function oxa_metadata.skjema__tabell_ingen_default() returns trigger language plpgsql as $$
begin
  if new.default_felt_oppsett_id = 0 then new.default_felt_oppsett_id := null; end if;
  if new.default_soeke_oppsett_id = 0 then new.default_soeke_oppsett_id := null; end if;
  return new;
end $$;
create trigger skjema__tabell_ingen_default
  before insert or update of default_felt_oppsett_id, default_soeke_oppsett_id on oxa_metadata.skjema__tabell
  for each row execute function oxa_metadata.skjema__tabell_ingen_default();

-- Operations ----------------------------------------------------------------------------------------

create table oxa_metadata.skjema__operasjon (
  operasjon_id              integer generated always as identity primary key,
  tabell_id                 integer not null references oxa_metadata.skjema__tabell on delete cascade,
  navn                      varchar(100) not null,
  tittel                    varchar(200) not null,
  rad_mot_rad               varchar(5) not null default 'NO',
  rad_mot_tabell            varchar(5) not null default 'NO',
  operasjon_paa_rad         varchar(5) not null default 'NO',
  alle_rader_i_resultatsett varchar(5) not null default 'NO',
  er_drastisk               varchar(5) not null default 'NO',
  -- the table dropped objects must come from; none: the operation's handler decides
  kilde_tabell_id           integer references oxa_metadata.skjema__tabell on delete set null,
  unique (tabell_id, navn),
  check (upper(rad_mot_rad) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0')),
  check (upper(rad_mot_tabell) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0')),
  check (upper(operasjon_paa_rad) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0')),
  check (upper(alle_rader_i_resultatsett) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0')),
  check (upper(er_drastisk) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0'))
);

-- Operations carried out by a stored procedure, called once per object with the object's key as
-- text: CALL <prosedyrenavn>(:object_id).
create table oxa_metadata.skjema__operasjon_enkeltobjekt (
  navn                 varchar(100) primary key,
  tittel               varchar(200) not null,
  bruker_dokumentasjon varchar(4000),
  er_drastisk          varchar(5) not null default 'NO'
                       check (upper(er_drastisk) in ('YES', 'NO', 'TRUE', 'FALSE', '1', '0')),
  tabell_id            integer not null references oxa_metadata.skjema__tabell on delete cascade,
  prosedyrenavn        varchar(200) not null
                       check (prosedyrenavn ~ '^[A-Za-z_][A-Za-z0-9_$]*(\.[A-Za-z_][A-Za-z0-9_$]*){0,2}$')
);

-- Tree views ------------------------------------------------------------------------------------------

create table oxa_metadata.tre__nodetype (
  nodetype_id  integer primary key,
  navn         varchar(100) not null,
  tabell_id    integer references oxa_metadata.skjema__tabell on delete set null,
  display_navn varchar(100),
  -- the name of a graphic symbol (oxa__image)
  bilde_navn   varchar(100)
);
create unique index tre__nodetype_navn_uk on oxa_metadata.tre__nodetype (upper(navn));

-- BARN_QUERY lists the children of a parent node; text between "[%%" and "%%]" is used only when
-- one node is read again. "[%ParentID%]" and "[%ID%]" stand for the parent's and the node's id.
create table oxa_metadata.tre__barn_for_nodetype (
  forelder_nodetype_id integer not null references oxa_metadata.tre__nodetype on delete cascade,
  barn_nodetype_id     integer not null references oxa_metadata.tre__nodetype on delete cascade,
  barn_query           text,
  har_barn_query       text,
  sorteringsnr         integer not null default 0,
  primary key (forelder_nodetype_id, barn_nodetype_id),
  check (barn_query is null
         or (length(barn_query) - length(replace(barn_query, '[%%', '')))
          = (length(barn_query) - length(replace(barn_query, '%%]', ''))))
);

-- Reports ---------------------------------------------------------------------------------------------

create table oxa_metadata.rapport__rapport (
  rapportnavn    varchar(100) primary key,
  tittel         varchar(200) not null,
  -- the statement that writes the report's XML; [%ObjektIDListe%], [%Resultatobjekt%] and
  -- [%ObjektTypeID%] are filled in by the client
  implementasjon text not null
);

create table oxa_metadata.rapport__format (
  formatnavn   varchar(30) primary key,
  sorteringsnr integer not null default 0
);

-- The stylesheets apply_stylesheet1 transforms with. URL names the stylesheet; the stylesheets of
-- this database are stored in INNHOLD and addressed as "oxa:stylesheet/<navn>".
create table oxa_metadata.rapport__stylesheet (
  navn         varchar(100) primary key,
  display_navn varchar(200),
  url          varchar(400) not null unique,
  landskap     varchar(1) not null default '0' check (landskap in ('0', '1')),
  innhold      text
);

create table oxa_metadata.rapport__rapport_med_format (
  rapportnavn    varchar(100) not null references oxa_metadata.rapport__rapport on delete cascade,
  formatnavn     varchar(30) not null references oxa_metadata.rapport__format,
  -- a stylesheet's name, or "Identitet" for the report's own text
  stylesheetnavn varchar(100),
  primary key (rapportnavn, formatnavn)
);

create table oxa_metadata.rapport__rapport_objekttype (
  rapportnavn varchar(100) not null references oxa_metadata.rapport__rapport on delete cascade,
  tabell_id   integer not null references oxa_metadata.skjema__tabell on delete cascade,
  primary key (rapportnavn, tabell_id)
);
create index rapport__rapport_objekttype_tabell on oxa_metadata.rapport__rapport_objekttype (tabell_id);

-- Information pages -----------------------------------------------------------------------------------

-- An HTML page per table; an application or platform left empty means every one.
create table oxa_metadata.applikasjon_info (
  info_id        integer generated always as identity primary key,
  objekttype     integer not null references oxa_metadata.skjema__tabell on delete cascade,
  applikasjon_id integer references oxa_metadata.skjema__applikasjon on delete cascade,
  plattform_id   integer,
  info           text not null
);
create unique index applikasjon_info_uk
  on oxa_metadata.applikasjon_info (objekttype, coalesce(applikasjon_id, -2147483648), coalesce(plattform_id, -2147483648));

-- Copy set-ups ----------------------------------------------------------------------------------------

create table oxa_metadata.kopi_oppsett__type (
  type_id            integer primary key,
  navn               varchar(100) not null,
  beskrivelse        varchar(4000),
  default_oppsett_id integer,
  vis_utflatet       varchar(1) not null default '0' check (vis_utflatet in ('0', '1'))
);
create unique index kopi_oppsett__type_navn_uk on oxa_metadata.kopi_oppsett__type (upper(navn));

create table oxa_metadata.kopi_oppsett__tabell_for_type (
  type_id   integer not null references oxa_metadata.kopi_oppsett__type on delete cascade,
  tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  primary key (type_id, tabell_id)
);

create sequence oxa_metadata.kopi_oppsett__oppsett_seq start 1000;
create table oxa_metadata.kopi_oppsett__oppsett (
  kopi_oppsett_id      integer primary key default nextval('oxa_metadata.kopi_oppsett__oppsett_seq'),
  type_id              integer not null references oxa_metadata.kopi_oppsett__type on delete cascade,
  navn                 varchar(100),
  beskrivelse          varchar(4000),
  kopi_oppsett_innhold text
);
alter sequence oxa_metadata.kopi_oppsett__oppsett_seq owned by oxa_metadata.kopi_oppsett__oppsett.kopi_oppsett_id;
create index kopi_oppsett__oppsett_type on oxa_metadata.kopi_oppsett__oppsett (type_id);

alter table oxa_metadata.kopi_oppsett__type
  add foreign key (default_oppsett_id) references oxa_metadata.kopi_oppsett__oppsett on delete set null;

-- Roles of the application and of its tables ---------------------------------------------------------

-- Enabled for everyone who holds them when the client starts (enable_roles_for_meta_appl).
create table oxa_metadata.skjema__rolle_for_appl (
  rolle varchar(63) primary key check (rolle = lower(rolle))
);

-- Enabled when a window opens the table (enable_roles_for_meta_table).
create table oxa_metadata.skjema__rolle_for_tabell (
  tabell_id integer not null references oxa_metadata.skjema__tabell on delete cascade,
  rolle     varchar(63) not null check (rolle = lower(rolle)),
  primary key (tabell_id, rolle)
);

-- Media cards ---------------------------------------------------------------------------------------------

-- For a table of media cards: the person universe its persons come from and the relation a new
-- card gets to its collection object.
create table oxa_metadata.mb__mediakort_tabell (
  tabell_id        integer primary key references oxa_metadata.skjema__tabell on delete cascade,
  personunivers_id integer,
  relasjons_id     integer
);

-- The SQL window ---------------------------------------------------------------------------------------

create table oxa_metadata.sql_vindu_tilgang (
  usr           varchar(128) primary key check (usr = upper(usr)),
  kan_oppdatere integer not null default 0 check (kan_oppdatere in (0, 1))
);
