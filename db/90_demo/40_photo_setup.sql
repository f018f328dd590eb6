-- The demo's photo set-ups: persons who take and scan pictures, their roles, the cameras,
-- scanners, film formats and base materials the set-up offers, and the collection schemas'
-- views of the person register. The collection roles read the persons and add new ones.
set role oxa_eigar;

insert into oxa_felles.person (person_id, navn, adresse, museums_id) values
  (1, 'Ingrid Fotland', 'Storgata 4, 0155 Oslo', null),
  (2, 'Per Lysaker', 'Kaigata 12, 5016 Bergen', null),
  (3, 'Kari Skannum', 'Museumsvegen 1, 7010 Trondheim', 1),
  (4, 'Olav Negativsen', null, 1),
  (5, 'Åse Bildøy', 'Nyhavna 3, 9008 Tromsø', 2),
  (6, 'Nils O''Brien-Hagen', null, null);

insert into oxa_felles.personrolle (personrolle_id, navn, er_prosess_relatert) values
  (1, 'Fotograf', '1'),
  (2, 'Skanneroperatør', '1'),
  (3, 'Avfotografert av', '1'),
  (4, 'Retusjør', '1'),
  (10, 'Avbildet', '0'),
  (11, 'Eier', '0');

insert into oxa_felles.opptaksenhet (navn, enhets_type) values
  ('Speilreflekskamera, digitalt', 1),
  ('Mellomformat, digital bakstykke', 1),
  ('Flatbedskanner', 1),
  ('Filmskanner', 1),
  ('Småbildkamera 35 mm', 2),
  ('Mellomformatkamera 6x6', 2),
  ('Storformatkamera 13x18', 2),
  ('Boksekamera', 2);

insert into oxa_felles.filmformat (navn, enhets_type) values
  ('35 mm', 1),
  ('6x6 cm', 1),
  ('6x9 cm', 1),
  ('9x12 cm', 1),
  ('13x18 cm', 1),
  ('Papirkopi 9x12 cm', 2),
  ('Papirkopi 13x18 cm', 2),
  ('Papirkopi 18x24 cm', 2);

insert into oxa_felles.basemateriale (navn) values
  ('Acetat'), ('Glass'), ('Nitrat'), ('Papir'), ('Polyester');

select setval('oxa_felles.person_seq', 1000);

-- Every collection schema names the shared register as the clients do.
do $$
declare
  s text;
begin
  foreach s in array array['eks', 'foto', 'kunst', 'arkiv'] loop
    execute format('create view %I.felles__person as select * from oxa_felles.person', s);
    execute format('create view %I.felles__personrolle as select * from oxa_felles.personrolle', s);
    execute format('grant select on %I.felles__personrolle to public', s);
  end loop;
end
$$;

reset role;
grant select, insert on oxa_felles.person, eks.felles__person, foto.felles__person, kunst.felles__person,
  arkiv.felles__person to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant usage on sequence oxa_felles.person_seq to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
