-- The four collections that share one card: church objects (kirke.ks_gjenstand), rural objects
-- (bygd.bs_gjenstand), textiles (tekstil.tekstil_gjenstand) and ethnographic objects
-- (etno.etno_gjenstand). Each has a schema of its own, a key sequence, and the role that reads and
-- registers in it. New keys come from the sequence the viewer names; registreringsdato is a date
-- without time.
reset role;
select pg_temp.ensure_role(r, 'nologin inherit')
  from unnest(array['oxa_kirke', 'oxa_bygd', 'oxa_tekstil', 'oxa_etno']) r;

set role oxa_eigar;

create function pg_temp.lag_gjenstandstabell(p_skjema text, p_tabell text, p_ekstra text) returns void
language plpgsql as $$
begin
  execute format('create schema %I', p_skjema);
  execute format('create sequence %I.%I', p_skjema, p_tabell || '_id_seq');
  execute format($t$
    create table %I.%I (
      gjenstand_id           integer primary key,
      museumsnr              varchar(30),
      undernr                varchar(10),
      gjenstandsnavn         varchar(200),
      del_av                 varchar(200),
      motiv_kort             varchar(200),
      utfoert_av             varchar(200),
      proveniens             varchar(2000),
      antall_deler           integer,
      datering               varchar(100),
      reg_initialer          varchar(10),
      registreringsdato      timestamp(0),
      registrert             varchar(1) check (registrert in ('0', '1')),
      korr1_initialer        varchar(10),
      korr1_dato             timestamp(0),
      korr1_lest             varchar(1) check (korr1_lest in ('0', '1')),
      korr2_initialer        varchar(10),
      korr2_dato             timestamp(0),
      korr2_lest             varchar(1) check (korr2_lest in ('0', '1')),
      typebetegnelse         varchar(200),
      maal                   varchar(2000),
      innramming             varchar(200),
      materiale              varchar(2000),
      teknikk                varchar(2000),
      rammemaal              varchar(200),
      beskrivelse            varchar(4000),
      motiv                  varchar(4000),
      dekor                  varchar(4000),
      innskrifter            varchar(4000),
      brukshistorie          varchar(4000),
      litteratur             varchar(4000),
      ref_fotos              varchar(2000),
      magasinert             varchar(200),
      utstilt                varchar(200),
      deponert               varchar(200),
      utlaan                 varchar(2000),
      konservert             varchar(2000),
      registreringshistorikk varchar(4000),
      merknader              varchar(4000),
      mediagruppe_enhets_id  integer
      %s
    )$t$, p_skjema, p_tabell, p_ekstra);
  execute format('alter sequence %I.%I owned by %I.%I.gjenstand_id', p_skjema, p_tabell || '_id_seq', p_skjema, p_tabell);
end $$;

select pg_temp.lag_gjenstandstabell('kirke', 'ks_gjenstand',
  ', x_registreringsdato timestamp(0), x_reg_initialer varchar(10)');
select pg_temp.lag_gjenstandstabell('bygd', 'bs_gjenstand', ', gammelt_nummer varchar(30)');
select pg_temp.lag_gjenstandstabell('tekstil', 'tekstil_gjenstand',
  ', gammelt_nummer varchar(30), produsent varchar(2000), eier_bruker varchar(2000), kjonn_alder varchar(100)');
select pg_temp.lag_gjenstandstabell('etno', 'etno_gjenstand',
  ', gammelt_nummer varchar(30), lokal_benevning varchar(200), innsamlet_av varchar(200), verdensdel varchar(100),'
  ' land varchar(2000), sted varchar(2000), etnisk_gruppe varchar(2000), region varchar(200),'
  ' fra_gjenstandsprotokollen varchar(4000), livsloep varchar(4000), tilstand varchar(2000)');

-- A site that calls its rural collection's table bys_gjenstand has it under that name, with the
-- sequence of that name; the rural viewer follows the name the metadata gives the table.
create table bygd.bys_gjenstand (like bygd.bs_gjenstand including all);
create sequence bygd.bys_gjenstand_id_seq owned by bygd.bys_gjenstand.gjenstand_id;

-- Each collection schema names the shared media tables as the clients do.
select oxa_felles.lag_felles_mediagruppe_enhet(s, r)
  from (values ('kirke', 'oxa_kirke'), ('bygd', 'oxa_bygd'), ('tekstil', 'oxa_tekstil'), ('etno', 'oxa_etno')) v(s, r);

reset role;
do $$
declare
  r record;
begin
  for r in select * from (values ('kirke', 'oxa_kirke'), ('bygd', 'oxa_bygd'), ('tekstil', 'oxa_tekstil'),
                                 ('etno', 'oxa_etno')) v(s, rolle) loop
    execute format('grant usage on schema %I to %I', r.s, r.rolle);
    execute format('grant select, insert, update, delete on all tables in schema %I to %I', r.s, r.rolle);
    execute format('grant usage, select on all sequences in schema %I to %I', r.s, r.rolle);
  end loop;
end $$;
grant select, insert, update, delete on oxa_felles.media_fil, oxa_felles.media_kjelde,
  oxa_felles.mediagruppe_enhet, oxa_felles.mediagruppe_eksterntobjekt to oxa_kirke, oxa_bygd, oxa_tekstil, oxa_etno;
grant usage on sequence oxa_felles.mediafil_seq, oxa_felles.mediagruppe_enhet_seq
  to oxa_kirke, oxa_bygd, oxa_tekstil, oxa_etno;
