-- The archive package TOPARK of the archive schema: every change to the archive's tables that
-- touches more than one row is made here, so that a document's rows stay together. A package is
-- the schema's own, its routines named topark__<routine>: the client calls them without a schema,
-- so that a session working in an archive schema reaches that archive's package and tables (a
-- second archive is made as a copy of this schema, 90_demo/65_dokarkiv_filnavn.sql). Routines run
-- with the owner's rights (the archive's users only read the tables) and in the caller's
-- transaction; none commits. An unknown key raises no_data_found (P0002).
--
-- Keys that the client binds as an integer in one routine and as a number in another (DOKNR, the
-- id of a logical document) arrive untyped and are taken as the routine's own type.
set role oxa_eigar;

-- The metadata id of the physical-document table: the media files of a document's pages hang on it.
create function dokarkiv.dokument_tabell_id() returns integer
language sql stable as $$
  select t.tabell_id from oxa_metadata.skjema__tabell t
   where upper(t.navn) = upper('dokarkiv.fysisk_dokument')
      or (upper(t.navn) = 'FYSISK_DOKUMENT' and upper(t.skjema) = upper(split_part('dokarkiv.', '.', 1)))
   order by t.tabell_id limit 1
$$;

create procedure dokarkiv.ikke_funnet(p_hva text, p_nokkel text)
language plpgsql as $$
begin
  raise exception '% finnes ikke: %', p_hva, p_nokkel using errcode = 'P0002';
end $$;

-- A case reference with everything registered on it.
create procedure dokarkiv.slett_sak_i_dokument(p_id integer)
language plpgsql as $$
begin
  delete from dokarkiv.tema_for_sak_i_dokument where sak_i_dokument_id = p_id;
  delete from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id = p_id;
  delete from dokarkiv.arkivtype_i_sak_i_dokument where sak_i_dokument_id = p_id;
  delete from dokarkiv.gjenstand_i_sak_i_dokument where sak_i_dokument_id = p_id;
  delete from dokarkiv.sak_i_dokument where sak_i_dokument_id = p_id;
end $$;

-- A logical document with its senders, receivers, journal numbers and cases.
create procedure dokarkiv.slett_logisk_dokument(p_id integer)
language plpgsql as $$
declare
  s integer;
begin
  for s in select sak_i_dokument_id from dokarkiv.sak_i_dokument where logisk_dokument_id = p_id loop
    call dokarkiv.slett_sak_i_dokument(s);
  end loop;
  delete from dokarkiv.avsender where logisk_dokument = p_id;
  delete from dokarkiv.mottaker where logisk_dokument = p_id;
  delete from dokarkiv.journalnr_for_dokument where logisk_dokument_id = p_id;
  delete from dokarkiv.logisk_dokument where id = p_id;
end $$;

-- Every stored page file of a document, and its media-group unit.
create procedure dokarkiv.slett_sider(p_doknr integer)
language plpgsql as $$
declare
  t integer := dokarkiv.dokument_tabell_id();
begin
  delete from oxa_felles.media_fil where mediakort_tabell_id = t and mediakort_id = p_doknr;
  delete from oxa_felles.mediagruppe_enhet where mediakort_tabell_id = t and mediakort_id = p_doknr;
end $$;

-- Physical documents -------------------------------------------------------------------------------

create function dokarkiv.topark__beregn_antall_sider(v_doknr integer) returns numeric
language sql stable as $$
  select count(distinct s.sidenummer)::numeric from dokarkiv.dokument_side s where s.doknr = v_doknr
$$;

create procedure dokarkiv.topark__new_fysisk_dokument(v_doknr integer, v_antallsider integer, v_id_mappe integer,
                                            v_id_scanningsperson integer, v_registrert varchar, v_scanningsdato date,
                                            v_tilgangssatus integer, v_id_oppbevaringssted integer)
language plpgsql as $$
begin
  insert into dokarkiv.fysisk_dokument (doknr, antallsider, id_mappe, id_scanningsperson, registrert, scanningsdato,
                                        tilgangssatus, id_oppbevaringssted)
  values (v_doknr, v_antallsider, v_id_mappe, v_id_scanningsperson, v_registrert, v_scanningsdato, v_tilgangssatus,
          v_id_oppbevaringssted);
end $$;

create procedure dokarkiv.topark__update_fysisk_dokument(v_doknr integer, v_antallsider integer, v_id_mappe integer,
                                               v_id_scanningsperson integer, v_registrert varchar, v_scanningsdato date,
                                               v_tilgangssatus integer, v_id_oppbevaringssted integer)
language plpgsql as $$
begin
  update dokarkiv.fysisk_dokument
     set antallsider = v_antallsider, id_mappe = v_id_mappe, id_scanningsperson = v_id_scanningsperson,
         registrert = v_registrert, scanningsdato = v_scanningsdato, tilgangssatus = v_tilgangssatus,
         id_oppbevaringssted = v_id_oppbevaringssted
   where doknr = v_doknr;
  if not found then call dokarkiv.ikke_funnet('Dokument', v_doknr::text); end if;
end $$;

create procedure dokarkiv.topark__move_fysisk_dokument(v_doknr integer, v_id_mappe integer)
language plpgsql as $$
begin
  update dokarkiv.fysisk_dokument set id_mappe = v_id_mappe where doknr = v_doknr;
  if not found then call dokarkiv.ikke_funnet('Dokument', v_doknr::text); end if;
end $$;

create procedure dokarkiv.topark__remove_fysisk_dokument_c(v_doknr integer)
language plpgsql as $$
declare
  l integer;
begin
  if not exists (select 1 from dokarkiv.fysisk_dokument where doknr = v_doknr) then
    call dokarkiv.ikke_funnet('Dokument', v_doknr::text);
  end if;
  call dokarkiv.slett_sider(v_doknr);
  for l in select id from dokarkiv.logisk_dokument where fysisk_dokument_nr = v_doknr loop
    call dokarkiv.slett_logisk_dokument(l);
  end loop;
  delete from dokarkiv.fysisk_dokument where doknr = v_doknr;
end $$;

create procedure dokarkiv.topark__marvek_sett_dokfilnavn(i_doknr numeric, i_dokfilnavn varchar)
language plpgsql as $$
begin
  update dokarkiv.fysisk_dokument set dokfilnavn = i_dokfilnavn where doknr = i_doknr;
  if not found then call dokarkiv.ikke_funnet('Dokument', i_doknr::text); end if;
end $$;

-- Pages --------------------------------------------------------------------------------------------

create procedure dokarkiv.topark__remove_dokumentkopier_for_dok(v_doknr integer)
language plpgsql as $$
begin
  call dokarkiv.slett_sider(v_doknr);
end $$;

-- In this archive a page is one stored page file: the id names the page's media file.
create procedure dokarkiv.topark__remove_dokument_side(v_doknr numeric, v_mediagruppe_enhets_id numeric)
language plpgsql as $$
begin
  delete from oxa_felles.media_fil
   where mediafil_id = v_mediagruppe_enhets_id and mediakort_tabell_id = dokarkiv.dokument_tabell_id()
     and mediakort_id = v_doknr;
  if not found then call dokarkiv.ikke_funnet('Side', v_mediagruppe_enhets_id::text); end if;
end $$;

create procedure dokarkiv.topark__set_sidenummer(v_mediafil_id numeric, v_sidenummer numeric)
language plpgsql as $$
declare
  v_doknr bigint;
begin
  select f.mediakort_id into v_doknr from oxa_felles.media_fil f
   where f.mediafil_id = v_mediafil_id and f.mediakort_tabell_id = dokarkiv.dokument_tabell_id();
  if v_doknr is null then call dokarkiv.ikke_funnet('Sidefil', v_mediafil_id::text); end if;
  -- The page gets its stamp picture ("Frimerke") as it gets its number, made from the stored file.
  insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer, frimerke)
  select v_mediafil_id, v_doknr, v_sidenummer, dokarkiv.bilde_frimerke(compat.getcontent(f.bilde))
    from oxa_felles.media_fil f where f.mediafil_id = v_mediafil_id
  on conflict (mediafil_id) do update set sidenummer = excluded.sidenummer, frimerke = excluded.frimerke;
end $$;

-- Logical documents --------------------------------------------------------------------------------

create procedure dokarkiv.topark__new_empty_logisk_dokument(v_fysisk_dokument_nr integer)
language plpgsql as $$
begin
  insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr)
  values (nextval('dokarkiv.logisk_dokument_seq'), v_fysisk_dokument_nr);
end $$;

create procedure dokarkiv.topark__new_logisk_dokument_a(
  inout v_id numeric, v_dato date, v_er_vedlegg varchar, v_faglig_korrekturdato date, v_fradato date,
  v_fysisk_dokument_nr integer, v_id_dokumenttype integer, v_id_faglig_korrekturperson integer,
  v_id_korrekturperson integer, v_id_registreringssignatur integer, v_korrekturdato date, v_merknad varchar,
  v_registreringsdato date, v_tildato date, v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer,
  v_kartnr varchar, v_tittel varchar, v_er_kopi varchar)
language plpgsql as $$
begin
  insert into dokarkiv.logisk_dokument (id, dato, er_vedlegg, faglig_korrekturdato, fradato, fysisk_dokument_nr,
    id_dokumenttype, id_faglig_korrekturperson, id_korrekturperson, id_registreringssignatur, korrekturdato, merknad,
    registreringsdato, tildato, usikker, vedlegg, side_henvisning, kartnr, tittel, er_kopi)
  values (coalesce(v_id, nextval('dokarkiv.logisk_dokument_seq')), v_dato, v_er_vedlegg, v_faglig_korrekturdato,
    v_fradato, v_fysisk_dokument_nr, v_id_dokumenttype, v_id_faglig_korrekturperson, v_id_korrekturperson,
    v_id_registreringssignatur, v_korrekturdato, v_merknad, v_registreringsdato, v_tildato, v_usikker, v_vedlegg,
    v_side_henvisning, v_kartnr, v_tittel, v_er_kopi)
  returning id into v_id;
end $$;

create procedure dokarkiv.topark__new_logisk_dokument(
  inout v_id numeric, v_dato date, v_er_vedlegg varchar, v_faglig_korrekturdato date, v_fradato date,
  v_fysisk_dokument_nr integer, v_id_dokumenttype integer, v_id_faglig_korrekturperson integer,
  v_id_korrekturperson integer, v_id_registreringssignatur integer, v_korrekturdato date, v_merknad varchar,
  v_registreringsdato date, v_tildato date, v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer,
  v_kartnr varchar)
language plpgsql as $$
begin
  call dokarkiv.topark__new_logisk_dokument_a(v_id, v_dato, v_er_vedlegg, v_faglig_korrekturdato, v_fradato,
    v_fysisk_dokument_nr, v_id_dokumenttype, v_id_faglig_korrekturperson, v_id_korrekturperson,
    v_id_registreringssignatur, v_korrekturdato, v_merknad, v_registreringsdato, v_tildato, v_usikker, v_vedlegg,
    v_side_henvisning, v_kartnr, null, null);
end $$;

create procedure dokarkiv.topark__update_logisk_dokument_a(
  v_id numeric, v_dato date, v_er_vedlegg varchar, v_faglig_korrekturdato date, v_fradato date,
  v_fysisk_dokument_nr integer, v_id_dokumenttype integer, v_id_faglig_korrekturperson integer,
  v_id_korrekturperson integer, v_id_registreringssignatur integer, v_korrekturdato date, v_merknad varchar,
  v_registreringsdato date, v_tildato date, v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer,
  v_kartnr varchar, v_tittel varchar, v_er_kopi varchar)
language plpgsql as $$
begin
  update dokarkiv.logisk_dokument
     set dato = v_dato, er_vedlegg = v_er_vedlegg, faglig_korrekturdato = v_faglig_korrekturdato, fradato = v_fradato,
         fysisk_dokument_nr = v_fysisk_dokument_nr, id_dokumenttype = v_id_dokumenttype,
         id_faglig_korrekturperson = v_id_faglig_korrekturperson, id_korrekturperson = v_id_korrekturperson,
         id_registreringssignatur = v_id_registreringssignatur, korrekturdato = v_korrekturdato,
         merknad = v_merknad, registreringsdato = v_registreringsdato, tildato = v_tildato, usikker = v_usikker,
         vedlegg = v_vedlegg, side_henvisning = v_side_henvisning, kartnr = v_kartnr, tittel = v_tittel,
         er_kopi = v_er_kopi
   where id = v_id;
  if not found then call dokarkiv.ikke_funnet('Logisk dokument', v_id::text); end if;
end $$;

-- Without title and copy flag: those stay as they are.
create procedure dokarkiv.topark__update_logisk_dokument(
  v_id numeric, v_dato date, v_er_vedlegg varchar, v_faglig_korrekturdato date, v_fradato date,
  v_fysisk_dokument_nr integer, v_id_dokumenttype integer, v_id_faglig_korrekturperson integer,
  v_id_korrekturperson integer, v_id_registreringssignatur integer, v_korrekturdato date, v_merknad varchar,
  v_registreringsdato date, v_tildato date, v_usikker varchar, v_vedlegg varchar, v_side_henvisning integer,
  v_kartnr varchar)
language plpgsql as $$
declare
  r record;
begin
  select tittel, er_kopi into r from dokarkiv.logisk_dokument where id = v_id;
  if not found then call dokarkiv.ikke_funnet('Logisk dokument', v_id::text); end if;
  call dokarkiv.topark__update_logisk_dokument_a(v_id, v_dato, v_er_vedlegg, v_faglig_korrekturdato, v_fradato,
    v_fysisk_dokument_nr, v_id_dokumenttype, v_id_faglig_korrekturperson, v_id_korrekturperson,
    v_id_registreringssignatur, v_korrekturdato, v_merknad, v_registreringsdato, v_tildato, v_usikker, v_vedlegg,
    v_side_henvisning, v_kartnr, r.tittel, r.er_kopi);
end $$;

create procedure dokarkiv.topark__remove_logisk_dokument_c(v_id numeric)
language plpgsql as $$
begin
  if not exists (select 1 from dokarkiv.logisk_dokument where id = v_id) then
    call dokarkiv.ikke_funnet('Logisk dokument', v_id::text);
  end if;
  call dokarkiv.slett_logisk_dokument(v_id::integer);
end $$;

-- Persons, senders and receivers -------------------------------------------------------------------

create procedure dokarkiv.topark__new_juridisk_person(inout v_id numeric, v_adresse varchar, v_er_institutt varchar,
                                            v_navn varchar, v_stilling varchar)
language plpgsql as $$
begin
  insert into dokarkiv.juridisk_person (id, adresse, er_institutt, navn, stilling)
  values (coalesce(v_id, nextval('dokarkiv.juridisk_person_seq')), v_adresse, v_er_institutt, v_navn, v_stilling)
  returning id into v_id;
end $$;

create procedure dokarkiv.topark__new_avsender(inout v_juridisk_person_id numeric, inout v_logisk_dokument numeric)
language plpgsql as $$
begin
  insert into dokarkiv.avsender (logisk_dokument, juridisk_person_id) values (v_logisk_dokument, v_juridisk_person_id);
end $$;

create procedure dokarkiv.topark__update_avsender(v_juridisk_person_id numeric, v_logisk_dokument numeric,
                                        v_new_juridisk_person_id numeric)
language plpgsql as $$
begin
  update dokarkiv.avsender set juridisk_person_id = v_new_juridisk_person_id
   where logisk_dokument = v_logisk_dokument and juridisk_person_id = v_juridisk_person_id;
  if not found then call dokarkiv.ikke_funnet('Avsender', v_juridisk_person_id::text); end if;
end $$;

create procedure dokarkiv.topark__remove_avsender(v_juridisk_person_id numeric, v_logisk_dokument numeric)
language plpgsql as $$
begin
  delete from dokarkiv.avsender where logisk_dokument = v_logisk_dokument and juridisk_person_id = v_juridisk_person_id;
  if not found then call dokarkiv.ikke_funnet('Avsender', v_juridisk_person_id::text); end if;
end $$;

create procedure dokarkiv.topark__new_mottaker(inout v_juridisk_person_id numeric, inout v_logisk_dokument numeric)
language plpgsql as $$
begin
  insert into dokarkiv.mottaker (logisk_dokument, juridisk_person_id) values (v_logisk_dokument, v_juridisk_person_id);
end $$;

create procedure dokarkiv.topark__update_mottaker(v_juridisk_person_id numeric, v_logisk_dokument numeric,
                                        v_new_juridisk_person_id numeric)
language plpgsql as $$
begin
  update dokarkiv.mottaker set juridisk_person_id = v_new_juridisk_person_id
   where logisk_dokument = v_logisk_dokument and juridisk_person_id = v_juridisk_person_id;
  if not found then call dokarkiv.ikke_funnet('Mottaker', v_juridisk_person_id::text); end if;
end $$;

create procedure dokarkiv.topark__remove_mottaker(v_juridisk_person_id numeric, v_logisk_dokument numeric)
language plpgsql as $$
begin
  delete from dokarkiv.mottaker where logisk_dokument = v_logisk_dokument and juridisk_person_id = v_juridisk_person_id;
  if not found then call dokarkiv.ikke_funnet('Mottaker', v_juridisk_person_id::text); end if;
end $$;

-- Journal numbers ----------------------------------------------------------------------------------

create procedure dokarkiv.topark__new_journalnr_for_dokument(v_logisk_dokument_id numeric, v_journalnr varchar)
language plpgsql as $$
begin
  insert into dokarkiv.journalnr_for_dokument (logisk_dokument_id, journalnr) values (v_logisk_dokument_id, v_journalnr);
end $$;

create procedure dokarkiv.topark__update_journalnr_for_dokument(v_logisk_dokument_id numeric, v_old_journalnr varchar,
                                                      v_new_journalnr varchar)
language plpgsql as $$
begin
  update dokarkiv.journalnr_for_dokument set journalnr = v_new_journalnr
   where logisk_dokument_id = v_logisk_dokument_id and journalnr = v_old_journalnr;
  if not found then call dokarkiv.ikke_funnet('Journalnummer', v_old_journalnr); end if;
end $$;

create procedure dokarkiv.topark__remove_journalnr_for_dok(v_logisk_dokument_id numeric, v_journalnr varchar)
language plpgsql as $$
begin
  delete from dokarkiv.journalnr_for_dokument where logisk_dokument_id = v_logisk_dokument_id and journalnr = v_journalnr;
  if not found then call dokarkiv.ikke_funnet('Journalnummer', v_journalnr); end if;
end $$;

-- Cases --------------------------------------------------------------------------------------------

create procedure dokarkiv.topark__new_sak(inout v_id integer, v_id_hendelse integer)
language plpgsql as $$
begin
  insert into dokarkiv.sak (id, id_hendelse) values (coalesce(v_id, nextval('dokarkiv.sak_seq')), v_id_hendelse)
  returning id into v_id;
end $$;

create procedure dokarkiv.topark__new_sak_i_dokument(inout v_sak_i_dokument_id numeric, v_hendelse_id integer,
                                           v_logisk_dokument_id numeric, v_sak_id integer)
language plpgsql as $$
begin
  insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, hendelse_id, logisk_dokument_id, sak_id)
  values (coalesce(v_sak_i_dokument_id, nextval('dokarkiv.sak_i_dokument_seq')), v_hendelse_id, v_logisk_dokument_id,
          v_sak_id)
  returning sak_i_dokument_id into v_sak_i_dokument_id;
end $$;

create procedure dokarkiv.topark__update_sak_i_dokument(v_sak_i_dokument_id numeric, v_hendelse_id integer,
                                              v_logisk_dokument_id numeric, v_sak_id integer)
language plpgsql as $$
begin
  update dokarkiv.sak_i_dokument
     set hendelse_id = v_hendelse_id, logisk_dokument_id = v_logisk_dokument_id, sak_id = v_sak_id
   where sak_i_dokument_id = v_sak_i_dokument_id;
  if not found then call dokarkiv.ikke_funnet('Sak i dokument', v_sak_i_dokument_id::text); end if;
end $$;

create procedure dokarkiv.topark__remove_sak_i_dokument(v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  if not exists (select 1 from dokarkiv.sak_i_dokument where sak_i_dokument_id = v_sak_i_dokument_id) then
    call dokarkiv.ikke_funnet('Sak i dokument', v_sak_i_dokument_id::text);
  end if;
  call dokarkiv.slett_sak_i_dokument(v_sak_i_dokument_id::integer);
end $$;

create procedure dokarkiv.topark__new_tema_for_sak_i_dokument(v_beskrivelse varchar, inout v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  insert into dokarkiv.tema_for_sak_i_dokument (sak_i_dokument_id, beskrivelse) values (v_sak_i_dokument_id, v_beskrivelse);
end $$;

create procedure dokarkiv.topark__update_tema_for_sak_i_dokument(v_beskrivelse varchar, v_sak_i_dokument_id numeric,
                                                       v_new_beskrivelse varchar)
language plpgsql as $$
begin
  update dokarkiv.tema_for_sak_i_dokument set beskrivelse = v_new_beskrivelse
   where sak_i_dokument_id = v_sak_i_dokument_id and beskrivelse = v_beskrivelse;
  if not found then call dokarkiv.ikke_funnet('Tema', v_beskrivelse); end if;
end $$;

create procedure dokarkiv.topark__remove_tema_for_sak_i_dokument(v_sak_i_dokument_id numeric, v_beskrivelse varchar)
language plpgsql as $$
begin
  delete from dokarkiv.tema_for_sak_i_dokument where sak_i_dokument_id = v_sak_i_dokument_id and beskrivelse = v_beskrivelse;
  if not found then call dokarkiv.ikke_funnet('Tema', v_beskrivelse); end if;
end $$;

create procedure dokarkiv.topark__new_sted_for_sak_i_dokument(inout v_id_sted integer, inout v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  insert into dokarkiv.sted_for_sak_i_dokument (sak_i_dokument_id, id_sted) values (v_sak_i_dokument_id, v_id_sted);
end $$;

create procedure dokarkiv.topark__update_sted_for_sak_i_dokument(v_id_sted integer, v_sak_i_dokument_id numeric,
                                                       v_new_id_sted integer)
language plpgsql as $$
begin
  update dokarkiv.sted_for_sak_i_dokument set id_sted = v_new_id_sted
   where sak_i_dokument_id = v_sak_i_dokument_id and id_sted = v_id_sted;
  if not found then call dokarkiv.ikke_funnet('Sted', v_id_sted::text); end if;
end $$;

create procedure dokarkiv.topark__remove_sted_for_sak_i_dokument(v_id_sted integer, v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  delete from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id = v_sak_i_dokument_id and id_sted = v_id_sted;
  if not found then call dokarkiv.ikke_funnet('Sted', v_id_sted::text); end if;
end $$;

create procedure dokarkiv.topark__new_arkivtype_i_sak_i_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric,
                                                       v_antall integer)
language plpgsql as $$
begin
  insert into dokarkiv.arkivtype_i_sak_i_dokument (sak_i_dokument_id, arkivtype_id, antall)
  values (v_sak_i_dokument_id, v_arkivtype_id, v_antall);
end $$;

create procedure dokarkiv.topark__update_arkivtype_sak_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric,
                                                      v_antall integer)
language plpgsql as $$
begin
  update dokarkiv.arkivtype_i_sak_i_dokument set antall = v_antall
   where sak_i_dokument_id = v_sak_i_dokument_id and arkivtype_id = v_arkivtype_id;
  if not found then call dokarkiv.ikke_funnet('Arkivtype', v_arkivtype_id::text); end if;
end $$;

create procedure dokarkiv.topark__remove_arkivtype_sak_dokument(v_arkivtype_id integer, v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  delete from dokarkiv.arkivtype_i_sak_i_dokument where sak_i_dokument_id = v_sak_i_dokument_id and arkivtype_id = v_arkivtype_id;
  if not found then call dokarkiv.ikke_funnet('Arkivtype', v_arkivtype_id::text); end if;
end $$;

create procedure dokarkiv.topark__new_gjenstand_i_sak_i_dokument(inout v_id numeric, v_museumsnr_fra varchar,
                                                       v_museumsnr_til varchar, v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  insert into dokarkiv.gjenstand_i_sak_i_dokument (id, museumsnr_fra, museumsnr_til, sak_i_dokument_id)
  values (coalesce(v_id, nextval('dokarkiv.gjenstand_i_sak_i_dokument_seq')), v_museumsnr_fra, v_museumsnr_til,
          v_sak_i_dokument_id)
  returning id into v_id;
end $$;

create procedure dokarkiv.topark__update_gjenstand_sak_dokument(v_id numeric, v_museumsnr_fra varchar, v_museumsnr_til varchar,
                                                      v_sak_i_dokument_id numeric)
language plpgsql as $$
begin
  update dokarkiv.gjenstand_i_sak_i_dokument
     set museumsnr_fra = v_museumsnr_fra, museumsnr_til = v_museumsnr_til, sak_i_dokument_id = v_sak_i_dokument_id
   where id = v_id;
  if not found then call dokarkiv.ikke_funnet('Gjenstand', v_id::text); end if;
end $$;

create procedure dokarkiv.topark__remove_gjenstand_sak_dokument(v_id numeric)
language plpgsql as $$
begin
  delete from dokarkiv.gjenstand_i_sak_i_dokument where id = v_id;
  if not found then call dokarkiv.ikke_funnet('Gjenstand', v_id::text); end if;
end $$;

-- The package writes with its owner's rights, on a search path nobody else can put objects on.
do $$
declare
  r record;
begin
  for r in select p.oid::regprocedure as sig, p.prokind from pg_proc p
            where p.pronamespace = 'dokarkiv'::regnamespace loop
    execute format('alter %s %s security definer set search_path = pg_catalog, pg_temp',
                   case r.prokind when 'p' then 'procedure' else 'function' end, r.sig);
  end loop;
end $$;
revoke all on all functions in schema dokarkiv from public;
revoke all on all procedures in schema dokarkiv from public;

-- The stamp picture of a page ("Frimerke"): the stored picture reduced to at most 48 x 64 pixels
-- in grey, as a PNG; null for a content the image library cannot read (the page is listed all
-- the same). Every stamp of the archive is made here, the demo's too.
reset role;
create function dokarkiv.bilde_frimerke(p_innhald bytea) returns bytea
language plpython3u immutable as $py$
import io
from PIL import Image
if p_innhald is None:
    return None
try:
    with Image.open(io.BytesIO(p_innhald)) as im:
        im = im.convert('L')
        im.thumbnail((48, 64))
        out = io.BytesIO()
        im.save(out, 'PNG')
        return out.getvalue()
except Exception:
    return None
$py$;
revoke execute on function dokarkiv.bilde_frimerke(bytea) from public;
grant execute on function dokarkiv.bilde_frimerke(bytea) to oxa_eigar;
