-- The full media-group frame as the viewer of the photographs' own table: a photograph found in a
-- search window shows its versions, files, recordings and persons. That window works in the
-- photographs' schema, which therefore names the shared tables as the collection schemas do.
reset role;
select oxa_felles.lag_felles_mediagrupper('oxa_felles', r)
  from unnest(array['oxa_foto', 'oxa_kunst', 'oxa_arkiv', 'oxa_eks']) r;
grant select on oxa_felles.felles__mediagruppe_enhet to oxa_kunst, oxa_arkiv, oxa_eks;
grant update (tittel, filmnr_negativnr, sidenr) on oxa_felles.felles__mediagruppe_enhet
  to oxa_kunst, oxa_arkiv, oxa_eks;

set role oxa_eigar;
insert into oxa_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet) values
  (1001, 'TfraMediaGruppeEnhet', 'OXAFELLES_MEDIAGRUPPER.SO', 1);
reset role;
