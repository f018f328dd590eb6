-- The photographs' table belongs to every collection whose viewers show photographs: the
-- media-group frame finds it in the collection's model.
set role oxa_eigar;
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select a, 1001 from unnest(array[20, 21, 22, 23, 24, 30, 31, 32]) a
 where not exists (select 1 from oxa_metadata.skjema__tabell_for_appl t where t.applikasjon_id = a and t.tabell_id = 1001);
reset role;
