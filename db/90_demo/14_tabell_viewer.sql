-- The demo's viewer connections: the collections' own viewers first, and for every table the HTML
-- view of the common package as the last choice.
set role oxa_eigar;

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (105, 'TframeWEKInfoFotoKort',          'OXAWEKINFO.SO',             1),
  (204, 'TOxavKunstsamlingVerk',          'OXAKUNSTSAMLING.SO',        1),
  (201, 'TOXAV_KunsthistoriePerson',      'OXAKUNSTHISTORIEPERSON.SO', 1);
-- The archive's documents of arkiv.dokument (table 305) are no scans: they have the HTML view
-- below; the scanned-document viewers are the scanned archives' (26_arkivvisning.sql).

insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet)
select tabell_id, 'TOxaViewHTML', 'OXAFELLESVIEWER.SO', 10
  from oxa_metadata.skjema__tabell;

reset role;
