-- Relation roles of the demo.
set role oxa_eigar;

-- In the order the dialog lists them (the table's own order: no ORDER BY).
insert into oxa_felles.mediagruppe_relasjon (id, navn, kort_beskrivelse, standard) values
  (1, 'Avbilder', 'Fotografiet viser objektet', '1'),
  (2, 'Detalj', 'Fotografiet viser en detalj av objektet', '1'),
  (3, 'Miljø', 'Fotografiet viser objektet der det står eller var i bruk', '1'),
  (4, 'Før konservering', 'Fotografiet er tatt før objektet ble konservert', '0'),
  (5, 'Etter konservering', 'Fotografiet er tatt etter at objektet ble konservert', '0'),
  (6, 'Merke eller signatur', 'Fotografiet viser et merke, et stempel eller en signatur på objektet', '0');
