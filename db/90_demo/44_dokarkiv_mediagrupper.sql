-- The document viewers of the archive show the photographs of a document in their media-group
-- frame, which names the shared tables of photographs as a collection schema does (felles__...).
-- Made here, after the archive's editors have their role.
reset role;
select oxa_felles.lag_felles_mediagrupper('dokarkiv', 'oxa_arkiv');
