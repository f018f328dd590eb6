-- The photo card holds the pictures of the objects of every collection whose viewer shows them as
-- a collection object (the art collections' works and the church, rural, textile and ethnographic
-- objects), as it does for the works of the small art schema: "Nytt Foto" offers it in the "Velg"
-- dialog, and the automatic upload can be set up with it.
--
-- Making the cards is a right of its own, oxa_bildeopplasting, which a window on one of those
-- tables enables beside the collection's role: the collection's role alone may not write the photo
-- collection's cards.
reset role;
select pg_temp.ensure_role('oxa_bildeopplasting', 'nologin inherit');
select pg_temp.ensure_member('oxa_bildeopplasting', u) from unnest(array['registrator', 'administrator']) u;

-- The photo collection is read (the batch window offers its photographers and places for the new
-- cards); only its cards are written.
grant usage on schema foto to oxa_bildeopplasting;
grant select on all tables in schema foto to oxa_bildeopplasting;
grant insert, update on foto.fotokort to oxa_bildeopplasting;
grant usage on sequence foto.fotokort_seq to oxa_bildeopplasting;
grant select, insert, update, delete on oxa_felles.media_fil, oxa_felles.media_kjelde, oxa_felles.mediagruppe_enhet,
  oxa_felles.mediagruppe_eksterntobjekt, oxa_felles.media_objekt, oxa_felles.opptak, oxa_felles.opptak_person,
  oxa_felles.objekt_person, oxa_felles.analog_foto to oxa_bildeopplasting;
grant select, insert on oxa_felles.person to oxa_bildeopplasting;
grant usage on sequence oxa_felles.person_seq to oxa_bildeopplasting;
grant usage on sequence oxa_felles.mediafil_seq, oxa_felles.mediagruppe_enhet_seq, oxa_felles.media_objekt_seq,
  oxa_felles.opptak_seq, oxa_felles.opptak_person_seq, oxa_felles.objekt_person_seq to oxa_bildeopplasting;
grant execute on function oxa_felles.mediefil_sti(text), oxa_felles.skriv_mediefil(text, bytea),
  oxa_felles.les_og_fjern_mediefil(text), oxa_felles.fjern_mediefil(text) to oxa_bildeopplasting;

set role oxa_eigar;

insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle)
select t, 'oxa_bildeopplasting' from unnest(array[3001, 3101, 2101, 2201, 2202, 2301, 2401]) t;

-- The applications of those collections know the photo card and the photographs, as the "Velg"
-- dialog and the photographs' tab need them to.
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select a, t from unnest(array[21, 22, 23, 24, 30, 31]) a, unnest(array[105, 1001]) t
on conflict do nothing;

-- The object shows the picture, or a detail of it.
insert into oxa_metadata.mb__samlingsobjekt_mediaobjekt (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id)
select t, 105, r from unnest(array[3001, 3101, 2101, 2201, 2202, 2301, 2401]) t, unnest(array[1, 2]) r;

reset role;
-- The media-card table "Nytt Foto" of each of those tables' viewers starts from, as the demo's
-- users have it in their register.
insert into pk_register.register (brukar, navn, verdi)
select upper(u), 'Mediakorttabell.' || t.navn, 'FOTO.FOTOKORT'
  from unnest(array['registrator', 'administrator']) u,
       oxa_metadata.skjema__tabell t
 where t.tabell_id in (204, 12, 3001, 3101, 2101, 2201, 2202, 2301, 2401)
on conflict (brukar, navn) do update set verdi = excluded.verdi;
