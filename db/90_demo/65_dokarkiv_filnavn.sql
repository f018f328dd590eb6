-- A second, small archive of scanned documents in the demo: the archive that records the scanned
-- files' own names (oxa_marvek_arkiv, the setting ToparkDokfilnavnSkjema's default), with the
-- tables, views and package of the archive schema made as the first archive's, a county with a
-- farm folder and a project folder, and two documents. Its document table has the first document
-- viewer; a file sent from it gets its number from the archive's own DOKNR_SEQ.
reset role;

-- The archive schema of the demo copied into another: its sequences, tables with their keys,
-- checks and links, its views and its routines (the package topark__* among them), each naming
-- the new schema where the first names its own. The pictures' helpers (bilde_*) stay the first
-- archive's, which every archive calls.
create procedure pg_temp.kopier_dokumentarkiv(p_fra text, p_til text)
language plpgsql set search_path = pg_catalog as $$
declare
  r record;
  v_kilde text;
begin
  execute format('create schema %I authorization oxa_eigar', p_til);
  execute format('grant usage on schema %I to public', p_til);
  set local role oxa_eigar;
  for r in select c.relname, s.seqstart from pg_class c join pg_sequence s on s.seqrelid = c.oid
            where c.relnamespace = p_fra::regnamespace and c.relkind = 'S' loop
    execute format('create sequence %I.%I start %s', p_til, r.relname, r.seqstart);
  end loop;
  for r in select c.relname from pg_class c
            where c.relnamespace = p_fra::regnamespace and c.relkind = 'r' order by c.oid loop
    execute format('create table %I.%I (like %I.%I including defaults including constraints including indexes)',
                   p_til, r.relname, p_fra, r.relname);
  end loop;
  -- The defaults that drew from the first archive's sequences draw from the new one's.
  for r in select c.relname, a.attname, pg_get_expr(d.adbin, d.adrelid) as def
             from pg_attrdef d join pg_class c on c.oid = d.adrelid
             join pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum
            where c.relnamespace = p_til::regnamespace and pg_get_expr(d.adbin, d.adrelid) like '%' || p_fra || '.%' loop
    execute format('alter table %I.%I alter column %I set default %s', p_til, r.relname, r.attname,
                   replace(r.def, p_fra || '.', p_til || '.'));
  end loop;
  for r in select c.relname, k.conname, pg_get_constraintdef(k.oid) as def
             from pg_constraint k join pg_class c on c.oid = k.conrelid
            where c.relnamespace = p_fra::regnamespace and k.contype = 'f' loop
    execute format('alter table %I.%I add constraint %I %s', p_til, r.relname, r.conname,
                   replace(r.def, p_fra || '.', p_til || '.'));
  end loop;
  -- Views in the order they were made, so that a view finds the views it reads.
  for r in select c.relname, pg_get_viewdef(c.oid) as def from pg_class c
            where c.relnamespace = p_fra::regnamespace and c.relkind = 'v' and c.relname not like 'felles\_\_%'
            order by c.oid loop
    execute format('create view %I.%I as %s', p_til, r.relname, replace(r.def, p_fra || '.', p_til || '.'));
  end loop;
  for r in select p.oid, p.proname from pg_proc p join pg_language l on l.oid = p.prolang
            where p.pronamespace = p_fra::regnamespace and l.lanname in ('sql', 'plpgsql') order by p.oid loop
    v_kilde := replace(pg_get_functiondef(r.oid), p_fra || '.', p_til || '.');
    v_kilde := replace(v_kilde, p_til || '.bilde_', p_fra || '.bilde_');
    execute v_kilde;
  end loop;
  reset role;
end $$;

call pg_temp.kopier_dokumentarkiv('dokarkiv', 'oxa_marvek_arkiv');

set role oxa_eigar;
revoke all on all functions in schema oxa_marvek_arkiv from public;
revoke all on all procedures in schema oxa_marvek_arkiv from public;
grant select, update on all tables in schema oxa_marvek_arkiv to oxa_arkiv;
grant usage on all sequences in schema oxa_marvek_arkiv to oxa_arkiv;
grant select on oxa_marvek_arkiv.v_oppbevaringssted, oxa_marvek_arkiv.v_dokument_sidekopi,
  oxa_marvek_arkiv.v_topark_dokument, oxa_marvek_arkiv.v_sak, oxa_marvek_arkiv.v_dokument_side to public;
do $$
declare
  r record;
begin
  for r in select p.oid::regprocedure as sig, p.prokind from pg_proc p
            where p.pronamespace = 'oxa_marvek_arkiv'::regnamespace
              and (p.proname like 'topark\_\_%' or p.proname = 'dokument_sider') loop
    execute format('grant execute on %s %s to oxa_arkiv', case r.prokind when 'p' then 'procedure' else 'function' end,
                   r.sig);
  end loop;
end $$;

insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett) values
  (503, 'OXA_MARVEK_ARKIV.FYSISK_DOKUMENT', 'Dokumentfiler', 1, 'DOKNR', 0, 3, 'OXA_MARVEK_ARKIV',
   'OXA_MARVEK_ARKIV.DOKNR_SEQ', 32, 'Dokument', 'Innskanna dokument, arkivert under filnamnet sitt', 'DOKNR', 0);
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id) values (-1, 503), (3, 503);
update oxa_metadata.skjema__tabell t set ikon_lite = d.ikon_lite, ikon_stort = d.ikon_stort
  from oxa_metadata.skjema__tabell d where t.tabell_id = 503 and d.tabell_id = 305;
insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (50301, 503, 'DOKNR', 'Doknr', 70, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', 'Dokumentnummeret'),
  (50302, 503, 'DOKFILNAVN', 'Filnamn', 180, 'VARCHAR2', 400, '0', '0', 0, 0, null, 2, '0', 'Filnamnet til skanninga'),
  (50303, 503, 'ANTALLSIDER', 'Sider', 50, 'NUMBER', 22, '0', '0', 0, 0, null, 3, '0', null);
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle) values (503, 'oxa_arkiv');
insert into oxa_metadata.mb__mediakort_tabell (tabell_id, personunivers_id, relasjons_id) values (503, null, null);
insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (503, 'TOXAV_Arkiv_Dokument', 'OXAARKIV.SO', 1),
  (503, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10);

-- Registers, folders and two documents of its own.
insert into oxa_marvek_arkiv.fylke (nr, navn) values (15, 'Møre og Romsdal');
insert into oxa_marvek_arkiv.kommune (id, navn, id_fylke) values (1502, 'Molde', 15);
insert into oxa_marvek_arkiv.admsted1 (id_sted, gnavn, gnr, bruksnr, bruksnavn, id_kommune, kommunenavn, id_fylke)
values (1, 'Reknes', 25, 1, 'Reknes', 1502, 'Molde', 15);
insert into oxa_marvek_arkiv.mappe (id, navn, id_admsted1) values (1, 'Gardsmappe Reknes', 1), (2, 'Prosjekt Romsdalsmuseet', null);
insert into oxa_marvek_arkiv.prosjekt (id, navn, mappe_id) values (1, 'Romsdalsmuseet', 2);
insert into oxa_marvek_arkiv.oppbevaringssted (id, navn, paaskrift) values (1, 'Filarkivet', 'F: Filarkivet');
insert into oxa_marvek_arkiv.person (id, navn) values (1, 'Mari Filskanner');
insert into oxa_marvek_arkiv.dokumenttype (id, beskrivelse) values (1, 'Brev'), (2, 'Kart');
insert into oxa_marvek_arkiv.fysisk_dokument (doknr, id_mappe, registrert, id_oppbevaringssted, dokfilnavn) values
  (1, 1, '1', 1, 'reknes_1902.tif'), (2, 2, '1', 1, 'museet_brev.tif');
insert into oxa_marvek_arkiv.logisk_dokument (id, fysisk_dokument_nr, dato, id_dokumenttype, merknad, usikker,
                                              er_vedlegg, er_kopi, tittel) values
  (1, 1, date '1902-04-01', 2, 'Kart over Reknes', '0', '0', '0', 'Reknes'),
  (2, 2, date '1911-09-12', 1, 'Brev til museet', '0', '0', '0', 'Brev');
reset role;
select oxa_felles.lag_felles_mediagrupper('oxa_marvek_arkiv', 'oxa_arkiv');
