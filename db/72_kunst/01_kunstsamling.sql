-- The art collections: the art collection (kunstsamling) and the historical art collection
-- (histkunstsku) share one design. A work (verk) has classifications of which the latest is the
-- one shown; its persons (artists) with years and a comment; iconography and materials of the
-- classification; and the reference tables the viewers list. The two schemas are made from the
-- same definition; each keeps its own numbers.
--
-- Everyone with the user role reads them; administrators write (the site grants its art
-- registrars' role the same; the demo does so for oxa_kunst).
set role oxa_eigar;

create function pg_temp.lag_kunstskjema(p_skjema text) returns void
language plpgsql as $fn$
begin
  execute format($ddl$
    create schema %1$I;
    create sequence %1$I.person_id_seq start 1000;
    create sequence %1$I.verk_seq start 1000;
    create sequence %1$I.klassifikasjon_seq start 1000;
    create sequence %1$I.detalj_seq start 1000;

    create table %1$I.nasjonalitet (
      nasjonalitet_id integer primary key,
      nasjonalitet    varchar(100) not null,
      landskode       varchar(10)
    );
    create table %1$I.person (
      person_id       integer primary key default nextval(%2$L),
      navn            varchar(150) not null,
      periode         varchar(100) not null default 'ikke oppgitt',
      er_organisasjon varchar(1) check (er_organisasjon in ('0', '1')),
      nasjonalitet_id integer not null default 1 references %1$I.nasjonalitet,
      nasjonalitet    varchar(100),
      kommentar       varchar(2000)
    );
    create table %1$I.kunstverk_type (kunstverk_type_id integer primary key, kunstverk_type varchar(160) not null,
                                      teknikk_kode varchar(20));
    create table %1$I.samling (samling_id integer primary key, samling varchar(160) not null);
    create table %1$I.iko_kat (ikonografi_id integer primary key, iko_kat varchar(160) not null, gruppe varchar(60));
    create table %1$I.material_teknikk (material_teknikk_id integer primary key, material_teknikk varchar(160) not null,
                                        gruppe varchar(60));
    create table %1$I.skole (skole_id integer primary key, navn varchar(160) not null);
    create table %1$I.provenienstype (provenienstype_id integer primary key, provenienstype varchar(160) not null);
    create table %1$I.tilstand (tilstand_id integer primary key, tilstandstype varchar(160) not null);
    create table %1$I.sjanger (sjanger_id integer primary key, sjanger_navn varchar(160) not null);
    create table %1$I.oppbevaringssted (oppbevaringssted_id integer primary key, bygning varchar(100) not null,
                                        rom varchar(20), adresse varchar(200));
    create table %1$I.sted (sted_id integer primary key, lokalitet varchar(200) not null);

    create table %1$I.verk (
      verksident            integer primary key default nextval(%3$L),
      siste_klassifikasjon  integer,
      regnr                 varchar(11),
      registrert            varchar(1) not null default '0' check (registrert in ('0', '1')),
      registrert_av         varchar(10),
      registrert_dato       date,
      mediagruppe_enhets_id integer
    );
    create table %1$I.verk_klassifikasjon (
      klassifikasjons_ident  integer primary key default nextval(%4$L),
      verksident             integer not null references %1$I.verk on delete cascade,
      tittel                 varchar(2100),
      motiv                  varchar(3000),
      historikk              varchar(2000),
      datering               varchar(1000),
      materiale_teknikk_info varchar(1000),
      maal_info              varchar(1000),
      kunstverk_type_info    varchar(1000),
      sted                   varchar(1000),
      skole                  varchar(1000),
      kulturkode             varchar(1000),
      landskode              varchar(1000),
      aarhundre              varchar(1000),
      teknikk_kode           varchar(1000),
      ikonografi_info        varchar(1000),
      proveniens_info        varchar(1000),
      oppbevaringssted_info  varchar(1000),
      tilstand               varchar(1000),
      signatur_info          varchar(1000),
      gammelt_regnr          varchar(20),
      romnr                  varchar(10),
      signert                varchar(1) check (signert in ('0', '1')),
      aarstall               integer,
      aarstall_til           integer,
      samling_id             integer references %1$I.samling,
      kunstverk_type_id      integer references %1$I.kunstverk_type,
      skole_id               integer references %1$I.skole,
      oppbevaringssted_id    integer,
      proveniens_id          integer,
      tilstand_id            integer references %1$I.tilstand,
      provenienstype_id      integer references %1$I.provenienstype,
      sjanger_id             integer references %1$I.sjanger,
      maal_h_med_ramme       numeric(8, 2),
      maal_b_med_ramme       numeric(8, 2),
      maal_d_med_ramme       numeric(8, 2),
      maal_h_uten_ramme      numeric(8, 2),
      maal_b_uten_ramme      numeric(8, 2),
      maal_d_uten_ramme      numeric(8, 2),
      lysmaal                numeric(8, 2),
      lysmaal_h              numeric(8, 2),
      lysmaal_b              numeric(8, 2)
    );
    alter table %1$I.verk add foreign key (siste_klassifikasjon) references %1$I.verk_klassifikasjon
      deferrable initially deferred;
    create table %1$I.verk_person (
      verk_person_id integer primary key default nextval(%5$L),
      verksident     integer not null references %1$I.verk on delete cascade,
      person_id      integer not null references %1$I.person,
      aarstall       integer,
      aarstall_til   integer,
      kommentar      varchar(200)
    );
    create index on %1$I.verk_person (verksident);
    create table %1$I.klassifikasjon_ikonografi (
      klass_ikonografi_id integer primary key default nextval(%5$L),
      klassifikasjons_id  integer not null references %1$I.verk_klassifikasjon on delete cascade,
      ikonografi_id       integer not null references %1$I.iko_kat
    );
    create table %1$I.klassifikasjon_materiale (
      klass_materiale_id  integer primary key default nextval(%5$L),
      klassifikasjons_id  integer not null references %1$I.verk_klassifikasjon on delete cascade,
      material_teknikk_id integer not null references %1$I.material_teknikk,
      spesifisering       varchar(50)
    );
    -- The viewers read and write the iconography and materials through these views; inserted and
    -- deleted rows go to the tables underneath.
    create view %1$I.v_klassifikasjon_ikonografi as select * from %1$I.klassifikasjon_ikonografi;
    create view %1$I.v_klassifikasjon_materiale as select * from %1$I.klassifikasjon_materiale;
    create view %1$I.felles__original_kilde as select * from oxa_felles.original_kilde;

    grant usage on schema %1$I to oxa_bruker, oxa_admin;
    grant select on all tables in schema %1$I to oxa_bruker, oxa_admin;
    grant insert, update, delete on all tables in schema %1$I to oxa_admin;
    grant usage on all sequences in schema %1$I to oxa_admin;
  $ddl$, p_skjema, p_skjema || '.person_id_seq', p_skjema || '.verk_seq', p_skjema || '.klassifikasjon_seq',
     p_skjema || '.detalj_seq');
end $fn$;

-- The source record of a row (a picture fallback for a row that has none of its own).
create table if not exists oxa_felles.original_kilde (
  tabell_id_beskrivelse integer not null,
  rad_id_beskrivelse    bigint not null,
  mediagruppe_enhets_id integer,
  kilde                 varchar(2000),
  primary key (tabell_id_beskrivelse, rad_id_beskrivelse)
);
grant select on oxa_felles.original_kilde to public;

select pg_temp.lag_kunstskjema('kunstsamling');
select pg_temp.lag_kunstskjema('histkunstsku');

reset role;
