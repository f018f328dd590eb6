-- The registrar's own navigator: what a newcomer finds in the navigator bar on the first start,
-- the search form of the things, the saved list of weapons, the work lists and the photo cards.
set role oxa_eigar;

insert into lister.lister__liste
  (liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, snarvegtype, snarveg_til_liste_id, snarveg_til_katalog_id) values
  (15, 12, 'Søk i ting', 'REGISTRATOR', null, 1, 12, 'SOKJESKJEMA', null, null),
  (16, 12, 'Våpen til utstillinga', 'REGISTRATOR', null, 1, null, 'LISTE', 14, null),
  (17, 12, 'Arbeidslister', 'REGISTRATOR', null, 1, null, 'KATALOG', null, 11),
  (18, 12, 'Søk i fotokort', 'REGISTRATOR', null, 1, 105, 'SOKJESKJEMA', null, null);
