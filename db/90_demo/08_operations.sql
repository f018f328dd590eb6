-- Operations on the demo's objects. The single-object operations are procedures called once
-- per object with its key as text: CALL foto.merk_kontrollert(:object_id).
set role oxa_eigar;

-- The key of an object as the client passes it.
create function foto.objekt_id(p_objekt_id text) returns integer
language plpgsql immutable as $$
begin
  return btrim(p_objekt_id)::integer;
exception when invalid_text_representation or numeric_value_out_of_range then
  raise exception 'Ugyldig objekt-id: %', p_objekt_id using errcode = '22P02';
end $$;

create procedure foto.merk_kontrollert(p_objekt_id text)
language sql as $$
  update foto.fotokort set kontrollert = '1' where fotokort_id = foto.objekt_id(p_objekt_id)
$$;

create procedure foto.fjern_kontrollert(p_objekt_id text)
language sql as $$
  update foto.fotokort set kontrollert = '0' where fotokort_id = foto.objekt_id(p_objekt_id)
$$;

create procedure foto.slett_fotokort(p_objekt_id text)
language plpgsql as $$
begin
  delete from foto.fotokort_emneord where fotokort_id = foto.objekt_id(p_objekt_id);
  delete from foto.fotokort where fotokort_id = foto.objekt_id(p_objekt_id);
end $$;

create procedure kunst.flytt_til_magasin(p_objekt_id text)
language sql as $$
  update kunst.verk set plassering_id = 1 where verk_id = foto.objekt_id(p_objekt_id)
$$;

insert into oxa_metadata.skjema__operasjon_enkeltobjekt
  (navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn) values
  ('MERK_KONTROLLERT', 'Merk som kontrollert', 'Set kontrollmerket på dei valde fotokorta.', 'NO', 105, 'foto.merk_kontrollert'),
  ('FJERN_KONTROLLERT', 'Fjern kontrollmerket', 'Tek bort kontrollmerket på dei valde fotokorta.', 'NO', 105, 'foto.fjern_kontrollert'),
  ('SLETT_FOTOKORT', 'Slett fotokortet', 'Slettar fotokorta med emneorda deira.', 'YES', 105, 'foto.slett_fotokort'),
  ('FLYTT_TIL_MAGASIN', 'Flytt til Magasin A', 'Set plasseringa til Magasin A.', 'NO', 204, 'kunst.flytt_til_magasin');

-- Operations the program's modules carry out (their handlers are attached by name).
insert into oxa_metadata.skjema__operasjon
  (tabell_id, navn, tittel, rad_mot_rad, rad_mot_tabell, operasjon_paa_rad, alle_rader_i_resultatsett, er_drastisk, kilde_tabell_id) values
  (105, 'LEGG_TIL_EMNEORD', 'Legg til emneord', 'YES', 'NO', 'NO', 'NO', 'NO', 104),
  (105, 'SET_FOTOGRAF', 'Set fotograf', 'YES', 'NO', 'NO', 'NO', 'NO', 101),
  (105, 'KOPIER_FOTOKORT', 'Kopier fotokort', 'NO', 'YES', 'YES', 'YES', 'NO', null),
  (204, 'LEGG_TIL_UTSTILLING', 'Legg til i utstilling', 'YES', 'NO', 'NO', 'NO', 'NO', 205),
  (305, 'SKRIV_UT_DOKUMENT', 'Skriv ut dokument', 'NO', 'NO', 'YES', 'YES', 'NO', null);
