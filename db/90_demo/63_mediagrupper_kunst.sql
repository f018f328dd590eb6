-- The photographs of the art collections and of the art history's work cards as the media-group
-- frames of their viewers show them (after the units' views of the pictures above): the other
-- shared media tables under the frame's names.
reset role;
select oxa_felles.lag_felles_mediagrupper(s, 'oxa_kunst')
  from unnest(array['kunstsamling', 'histkunstsku', 'oxa_hist_kunst']) s;
