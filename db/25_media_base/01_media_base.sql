-- What the media cards of a table are tied to: the person universe their persons come from and
-- the relation a new card gets to its collection object.
set role oxa_eigar;

create schema media_base;
grant usage on schema media_base to public;

-- The person universe of a table of media cards; NULL for a table that holds none.
create function media_base.get_personuniversformediakort(v_tabell_id integer) returns integer
language sql stable as $$
  select personunivers_id from oxa_metadata.mb__mediakort_tabell where tabell_id = v_tabell_id
$$;

create function media_base.get_mediakort_relasjons_id(v_table_id integer) returns integer
language sql stable as $$
  select relasjons_id from oxa_metadata.mb__mediakort_tabell where tabell_id = v_table_id
$$;
