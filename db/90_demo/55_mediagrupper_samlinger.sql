-- The photographs of the odontological collection and of the four collections on one card as their
-- viewers' media-group frames show them: each collection's schema names the shared media tables as
-- the frame does, and its role may read and edit the photographs' data.
reset role;
grant select, insert, update, delete on oxa_felles.media_objekt, oxa_felles.opptak, oxa_felles.opptak_person,
  oxa_felles.objekt_person, oxa_felles.analog_foto to oxa_odontologi, oxa_kirke, oxa_bygd, oxa_tekstil, oxa_etno;
grant select, update on oxa_felles.v_upd_mediagruppe_eksterntobj
  to oxa_odontologi, oxa_kirke, oxa_bygd, oxa_tekstil, oxa_etno;
grant usage on sequence oxa_felles.media_objekt_seq, oxa_felles.opptak_seq, oxa_felles.opptak_person_seq,
  oxa_felles.objekt_person_seq to oxa_odontologi, oxa_kirke, oxa_bygd, oxa_tekstil, oxa_etno;

select oxa_felles.lag_felles_mediagrupper(s, r)
  from (values ('odonto', 'oxa_odontologi'), ('kirke', 'oxa_kirke'), ('bygd', 'oxa_bygd'),
               ('tekstil', 'oxa_tekstil'), ('etno', 'oxa_etno')) v(s, r);
