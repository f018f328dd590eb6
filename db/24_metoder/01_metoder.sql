-- Generic operations on the tables of the model.
set role oxa_eigar;

create schema metoder;
grant usage on schema metoder to public;

-- Moves the references to one set of rows of a table onto another row: every row of p_tabell that
-- refers with p_kolonne to one of p_fra gets p_til instead. Rows that would then break a unique
-- constraint of the referring table (a link row the destination already has, or two merged rows
-- on the same object) are deleted: after the merge they say the same thing.
create function metoder.move_references(p_tabell regclass, p_kolonne name, p_fra text[], p_til text)
returns void language plpgsql as $$
declare
  v_typ    text := (select format_type(a.atttypid, a.atttypmod) from pg_attribute a
                     where a.attrelid = p_tabell and a.attname = p_kolonne);
  v_uk     record;
  v_likt   text;
begin
  -- unique constraints and indexes that hold the column together with others
  for v_uk in
    select i.indexrelid,
           array(select a.attname from unnest(i.indkey) k join pg_attribute a
                   on a.attrelid = i.indrelid and a.attnum = k
                  where a.attname <> p_kolonne) as andre
      from pg_index i
     where i.indrelid = p_tabell and i.indisunique and i.indpred is null
       and i.indexprs is null
       and (select attnum from pg_attribute where attrelid = p_tabell and attname = p_kolonne) = any (i.indkey)
  loop
    v_likt := coalesce((select string_agg(format('s.%1$I = r.%1$I', c), ' and ') from unnest(v_uk.andre) c), 'true');
    execute format(
      'delete from %1$s r where r.%2$I = any ($1::%3$s[]) and exists ('
      ' select 1 from %1$s s where (s.%2$I = $2::%3$s or (s.%2$I = any ($1::%3$s[]) and s.ctid < r.ctid))'
      ' and %4$s)',
      p_tabell, p_kolonne, v_typ, v_likt)
      using p_fra, p_til;
  end loop;
  execute format('update %1$s set %2$I = $2::%3$s where %2$I = any ($1::%3$s[])', p_tabell, p_kolonne, v_typ)
    using p_fra, p_til;
end $$;

-- Merges rows of a table into one: every reference to the rows with the keys of p_nokler (an
-- array, each key as it is: {11,12,13}) is moved to the row with the key p_destinasjon, and the merged rows
-- are deleted. References are the foreign keys of the database, the metadata's foreign keys
-- (SKJEMA__FREMMED_NOKKEL) that have none, and the saved lists. Runs in the caller's transaction
-- and commits nothing. Refuses, having changed nothing, when the destination is among the merged
-- rows or a key names no row.
create procedure metoder.merge_entities(p_skjema text, p_tabell_id integer, p_nokler text[], p_destinasjon text)
language plpgsql as $$
declare
  v_tab      record;
  v_rel      regclass;
  v_kolonne  name;
  v_typ      text;
  v_fra      text[];
  v_til      text;
  v_antall   integer;
  v_fk       record;
  v_dekt     text[] := '{}';   -- referring table.column already moved
  v_ref      regclass;
  v_refkol   name;
begin
  select t.tabell_id, t.navn, t.skjema, t.primaer_nokkel_felt into v_tab
    from oxa_metadata.skjema__tabell t where t.tabell_id = p_tabell_id;
  if not found then
    raise exception 'Fann ingen tabell med id % i metadata', p_tabell_id using errcode = '22023';
  end if;
  if upper(coalesce(v_tab.skjema, split_part(v_tab.navn, '.', 1))) is distinct from upper(btrim(p_skjema)) then
    raise exception 'Tabellen % høyrer ikkje til skjemaet %', v_tab.navn, p_skjema using errcode = '22023';
  end if;
  v_rel := to_regclass(format('%I.%I', lower(btrim(p_skjema)),
                              lower(case when strpos(v_tab.navn, '.') > 0
                                         then substr(v_tab.navn, strpos(v_tab.navn, '.') + 1)
                                         else v_tab.navn end)));
  if v_rel is null then
    raise exception 'Tabellen %.% finst ikkje i databasen', p_skjema, v_tab.navn using errcode = '42P01';
  end if;
  select a.attname, format_type(a.atttypid, a.atttypmod) into v_kolonne, v_typ
    from pg_attribute a
   where a.attrelid = v_rel and a.attname = lower(v_tab.primaer_nokkel_felt) and not a.attisdropped;
  if v_kolonne is null then
    raise exception 'Tabellen % har ingen primærnøkkel i metadata', v_tab.navn using errcode = '22023';
  end if;

  -- Each key as it was given: a text key may hold blanks and any character.
  select coalesce(array_agg(distinct k), '{}') into v_fra
    from unnest(coalesce(p_nokler, '{}')) k
   where k <> '';
  if cardinality(v_fra) = 0 then
    return;
  end if;
  if p_destinasjon is null or btrim(p_destinasjon) = '' then
    raise exception 'Destinasjonen manglar' using errcode = '22023';
  end if;
  -- Keys compared as values of the key column, so that 010 and 10 are the same row.
  execute format('select array(select distinct x::text from unnest($1::%1$s[]) x), $2::%1$s::text', v_typ)
    into v_fra, v_til using v_fra, btrim(p_destinasjon);
  if v_til = any (v_fra) then
    raise exception 'Destinasjonen % kan ikkje vere mellom radene som skal slåast saman', v_til
      using errcode = '22023';
  end if;

  -- The keys must be keys of the table, and every row must exist; the rows are locked so that
  -- nobody refers to them meanwhile.
  execute format('select count(*) from (select 1 from %s where %I = any ($1::%s[]) for update) s',
                 v_rel, v_kolonne, v_typ)
    into v_antall using v_fra;
  if v_antall <> cardinality(v_fra) then
    raise exception 'Nokre av radene % finst ikkje i %', array_to_string(v_fra, ', '), v_tab.navn
      using errcode = '02000';
  end if;
  execute format('select count(*) from (select 1 from %s where %I = $1::%s for update) s', v_rel, v_kolonne, v_typ)
    into v_antall using v_til;
  if v_antall <> 1 then
    raise exception 'Destinasjonen % finst ikkje i %', v_til, v_tab.navn using errcode = '02000';
  end if;

  if exists (select 1 from pg_constraint c
              where c.contype = 'f' and c.confrelid = v_rel and cardinality(c.conkey) > 1
                and (select attnum from pg_attribute where attrelid = v_rel and attname = v_kolonne) = any (c.confkey)) then
    raise exception 'Tabellen % har samansette framandnøklar som viser til seg; dei kan ikkje slåast saman', v_tab.navn
      using errcode = '0A000';
  end if;

  -- foreign keys of the database that refer to the key column
  for v_fk in
    select c.conrelid::regclass as tabell, a.attname as kolonne
      from pg_constraint c
      join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
     where c.contype = 'f' and c.confrelid = v_rel
       and cardinality(c.conkey) = 1
       and c.confkey[1] = (select attnum from pg_attribute where attrelid = v_rel and attname = v_kolonne)
  loop
    perform metoder.move_references(v_fk.tabell, v_fk.kolonne, v_fra, v_til);
    v_dekt := v_dekt || (v_fk.tabell::oid || '.' || v_fk.kolonne);
  end loop;

  -- foreign keys the metadata knows of without a constraint in the database
  for v_fk in
    select f.navn, t.navn as fra_navn, t.skjema as fra_skjema,
           split_part(f.felt_par, '#', 1) as fra_felt, split_part(f.felt_par, '#', 2) as til_felt
      from oxa_metadata.skjema__fremmed_nokkel f
      join oxa_metadata.skjema__tabell t on t.tabell_id = f.fra_tabell_id
     where f.til_tabell_id = p_tabell_id
       and f.felt_par ~ '^[^#]+#[^#]+#?$'
       and upper(split_part(f.felt_par, '#', 2)) = upper(v_kolonne)
  loop
    v_ref := to_regclass(format('%I.%I',
               lower(coalesce(v_fk.fra_skjema, split_part(v_fk.fra_navn, '.', 1))),
               lower(case when strpos(v_fk.fra_navn, '.') > 0
                          then substr(v_fk.fra_navn, strpos(v_fk.fra_navn, '.') + 1)
                          else v_fk.fra_navn end)));
    if v_ref is null then
      raise exception 'Framandnøkkelen % viser frå ein tabell som ikkje finst', v_fk.navn using errcode = '42P01';
    end if;
    select a.attname into v_refkol from pg_attribute a
     where a.attrelid = v_ref and a.attname = lower(v_fk.fra_felt) and not a.attisdropped;
    if v_refkol is null then
      raise exception 'Framandnøkkelen % viser frå ei kolonne som ikkje finst', v_fk.navn using errcode = '42703';
    end if;
    if not (v_ref::oid || '.' || v_refkol) = any (v_dekt) then
      perform metoder.move_references(v_ref, v_refkol, v_fra, v_til);
      v_dekt := v_dekt || (v_ref::oid || '.' || v_refkol);
    end if;
  end loop;

  execute format('delete from %s where %I = any ($1::%s[])', v_rel, v_kolonne, v_typ) using v_fra;

  -- saved lists that held the merged objects now hold the destination
  perform lister__pakke.merge_objects(p_tabell_id, v_fra, v_til);
end $$;
