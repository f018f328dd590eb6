-- What a photograph is to the object it is linked to: the relation roles of the links of
-- media-group units.
set role oxa_eigar;

-- The roles a link can have. The standard ones are offered first; the rest on request.
create table oxa_felles.mediagruppe_relasjon (
  id               integer primary key,
  navn             varchar(100) not null unique,
  kort_beskrivelse varchar(400),
  standard         varchar(1) not null default '0' check (standard in ('0', '1'))
);
grant select on oxa_felles.mediagruppe_relasjon to public;
