-- Everyone may read the metadata: the client loads the model before any collection role is
-- enabled. Users write their layouts, search and copy set-ups; administrators maintain the rest.
set role oxa_eigar;

grant usage on schema oxa_metadata to public;
grant select on all tables in schema oxa_metadata to public;
grant select on all sequences in schema oxa_metadata to public;

grant insert, update, delete on oxa_metadata.skjema__felt_oppsett,
                                 oxa_metadata.skjema__soeke_oppsett,
                                 oxa_metadata.v_skjema__init_oppsett__som_so,
                                 oxa_metadata.kopi_oppsett__oppsett
  to oxa_bruker;
grant update (default_felt_oppsett_id, default_soeke_oppsett_id) on oxa_metadata.ma_skjema__tabell to oxa_bruker;
grant usage on oxa_metadata.skjema__felt_oppsett_seq,
               oxa_metadata.skjema__soeke_oppsett_seq,
               oxa_metadata.skjema__init_oppsett_seq,
               oxa_metadata.kopi_oppsett__oppsett_seq
  to oxa_bruker;

grant insert, update, delete on all tables in schema oxa_metadata to oxa_admin;
grant usage on all sequences in schema oxa_metadata to oxa_admin;
