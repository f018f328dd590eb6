-- The viewers that may show each table's objects: a viewer is a frame class of a viewer package
-- (the package's file name in upper case, as app__pakke writes it), and of several viewers for one
-- table the one with the smallest priority that the program has wins.
set role oxa_eigar;

create table oxa_metadata.app__tabell_viewer (
  tabell_id integer not null,
  viewer_id varchar(100) not null,
  pakke_id  varchar(100) not null,
  prioritet integer not null default 1,
  primary key (tabell_id, viewer_id, pakke_id)
);

-- Every client reads the connections at start-up; only administrators change them.
grant select on oxa_metadata.app__tabell_viewer to public;
grant select, insert, update, delete on oxa_metadata.app__tabell_viewer to oxa_admin;

reset role;
