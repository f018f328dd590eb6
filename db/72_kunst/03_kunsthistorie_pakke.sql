-- The package KUNSTHISTORIE of the art collections: an empty work (with its first
-- classification), a work removed with everything that belongs to it, a classification for a
-- work that has none, and a new person. The art history (oxa_hist_kunst) is the package's own
-- collection; the two art-work collections name theirs in v_skjema. Nothing is committed here:
-- the caller's "Lagre" does that.
set role oxa_eigar;

create schema kunsthistorie;

-- The collection schemas the package works in; any other name is refused.
create function kunsthistorie.skjema(v_skjema text) returns text
language plpgsql immutable as $$
begin
  if lower(v_skjema) in ('kunstsamling', 'histkunstsku', 'oxa_hist_kunst') then
    return lower(v_skjema);
  end if;
  raise exception using errcode = '22023', message = format('Ukjent kunstsamling: %s', v_skjema);
end $$;

create function kunsthistorie.verktabell(v_skjema text) returns text
language sql immutable as $$
  select case kunsthistorie.skjema(v_skjema) when 'oxa_hist_kunst' then 'verk_ny' else 'verk' end
$$;

-- A classification for the work, stored as its latest; answers its id.
create function kunsthistorie.new_klassifikasjon(v_verksident numeric, v_skjema text default 'oxa_hist_kunst')
returns numeric language plpgsql as $$
declare
  s text := kunsthistorie.skjema(v_skjema);
  id integer;
begin
  execute format('insert into %I.verk_klassifikasjon (verksident) values ($1) returning klassifikasjons_ident', s)
    into id using v_verksident;
  execute format('update %I.%I set siste_klassifikasjon = $1 where verksident = $2', s, kunsthistorie.verktabell(s))
    using id, v_verksident;
  return id;
end $$;

-- An empty work card with its first classification. A given id is used as it is; a null id
-- takes the next number.
create procedure kunsthistorie.new_empty_arkivkort(inout v_arkivkort_id numeric,
                                                   v_annen_arkivident text default null,
                                                   v_skjema text default 'oxa_hist_kunst')
language plpgsql as $$
declare
  s text := kunsthistorie.skjema(v_skjema);
begin
  if v_arkivkort_id is null then
    v_arkivkort_id := nextval(format('%I.verk_seq', s));
  end if;
  if s = 'oxa_hist_kunst' then
    insert into oxa_hist_kunst.verk_ny (verksident, annen_arkivident) values (v_arkivkort_id, v_annen_arkivident);
  else
    execute format('insert into %I.verk (verksident) values ($1)', s) using v_arkivkort_id;
  end if;
  perform kunsthistorie.new_klassifikasjon(v_arkivkort_id, s);
end $$;

-- The work with its classifications, persons, details and links to pictures.
create procedure kunsthistorie.fjern_arkivkort(v_verksident numeric, v_skjema text default 'oxa_hist_kunst')
language plpgsql as $$
declare
  s text := kunsthistorie.skjema(v_skjema);
  n integer;
begin
  execute format('update %I.%I set siste_klassifikasjon = null where verksident = $1', s, kunsthistorie.verktabell(s))
    using v_verksident;
  execute format('delete from %I.verk_person where verksident = $1', s) using v_verksident;
  execute format('delete from %I.verk_klassifikasjon where verksident = $1', s) using v_verksident;
  execute format('delete from %I.%I where verksident = $1', s, kunsthistorie.verktabell(s)) using v_verksident;
  get diagnostics n = row_count;
  if n = 0 then
    raise exception using errcode = 'P0002', message = format('Verket %s finnes ikke.', v_verksident);
  end if;
  delete from oxa_felles.mediagruppe_eksterntobjekt o
   using oxa_metadata.skjema__tabell t
   where o.tabell_id = t.tabell_id and o.rad_id = v_verksident
     and lower(t.navn) = s || '.' || kunsthistorie.verktabell(s);
end $$;

-- A new person with the required fields filled ("ikke oppgitt" and the unknown nationality);
-- answers its id.
create function kunsthistorie.ny_person(v_skjema text default 'oxa_hist_kunst') returns numeric
language plpgsql as $$
declare
  s text := kunsthistorie.skjema(v_skjema);
  id integer;
begin
  execute format($q$insert into %I.person (navn, periode, er_organisasjon, nasjonalitet_id, nasjonalitet)
                   values ('Ny person', 'ikke oppgitt', '0', 1, 'ikke oppgitt') returning person_id$q$, s)
    into id;
  return id;
end $$;

grant usage on schema kunsthistorie to oxa_bruker, oxa_admin;
grant execute on all functions in schema kunsthistorie to oxa_bruker, oxa_admin;
grant execute on all procedures in schema kunsthistorie to oxa_bruker, oxa_admin;

reset role;
