-- Which media cards hold the pictures of the demo's collection objects: a photo card for works of
-- art and for the things of the example collection, showing them or a detail of them.
insert into oxa_metadata.mb__objekt (tabell_id, objekt_type) values (105, 'Foto');
insert into oxa_metadata.mb__samlingsobjekt_mediaobjekt (samlingsobjekt_tabell_id, mediakort_tabell_id, relasjon_id)
values (204, 105, 1), (204, 105, 2), (12, 105, 1);

-- The developing program the demo's photographers use, as the automatic upload names it to them.
insert into pk_register.register (brukar, navn, verdi)
select upper(u), 'Fremkallingsprogramnavn', 'Capture One' from unnest(array['registrator', 'administrator']) u
on conflict (brukar, navn) do update set verdi = excluded.verdi;
