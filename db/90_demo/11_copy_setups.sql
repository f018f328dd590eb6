-- Copy set-ups: which fields go over from one registered photo card or art work to the next.
set role oxa_eigar;

insert into oxa_metadata.kopi_oppsett__type (type_id, navn, beskrivelse, vis_utflatet) values
  (1, 'FOTOKORT', 'Kopiering mellom fotokort', '0'),
  (2, 'KUNSTVERK', 'Kopiering mellom kunstverk', '1');

insert into oxa_metadata.kopi_oppsett__tabell_for_type (type_id, tabell_id) values
  (1, 105), (1, 106), (2, 204);

insert into oxa_metadata.kopi_oppsett__oppsett (kopi_oppsett_id, type_id, navn, beskrivelse, kopi_oppsett_innhold) values
  (1, 1, 'Fotograf og stad', 'Same fotograf og stad som førre kort',
   E'<oppsett>\r\n   <tabell navn="FOTOKORT" skjema="FOTO">\r\n      <felt navn="FOTOGRAF_ID"/>\r\n      <felt navn="STED_ID"/>\r\n   </tabell>\r\n</oppsett>\r\n'),
  (2, 1, 'Alt utanom motiv', 'Fotograf, stad, teknikk, år, storleik og emneord',
   E'<oppsett>\r\n   <tabell navn="FOTOKORT" skjema="FOTO">\r\n      <felt navn="FOTOGRAF_ID"/>\r\n      <felt navn="STED_ID"/>\r\n      <felt navn="TEKNIKK_ID"/>\r\n      <felt navn="AAR"/>\r\n      <felt navn="BREIDDE_CM"/>\r\n      <felt navn="HOEGDE_CM"/>\r\n   </tabell>\r\n   <tabell navn="FOTOKORT_EMNEORD" skjema="FOTO">\r\n      <felt navn="EMNEORD_ID"/>\r\n   </tabell>\r\n</oppsett>\r\n'),
  (3, 2, 'Kunstnar og teknikk', null,
   E'<oppsett>\r\n   <tabell navn="VERK" skjema="KUNST">\r\n      <felt navn="KUNSTNAR_ID"/>\r\n      <felt navn="TEKNIKK_ID"/>\r\n   </tabell>\r\n</oppsett>\r\n');

update oxa_metadata.kopi_oppsett__type set default_oppsett_id = 1 where type_id = 1;
update oxa_metadata.kopi_oppsett__type set default_oppsett_id = 3 where type_id = 2;
