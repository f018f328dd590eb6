-- Character utilities the search's generated SQL calls: a sound-alike code for Norwegian names,
-- a normal form for comparisons that ignores case, accents and punctuation, and reversal (so that
-- a search on the end of a value can use an index on the reversed column).
--
-- All are immutable, so that indexes can be built on them.
set role oxa_eigar;

create schema oxa_charutil;
grant usage on schema oxa_charutil to public;

-- Upper case, and the letters of other languages written the Norwegian way.
create function oxa_charutil.fold_letters(p_tekst text) returns text
language sql immutable strict parallel safe as $$
  select translate(upper(p_tekst),
                   'ÀÁÂÃÈÉÊËÌÍÎÏÒÓÔÕÙÚÛÝÑÇÄÖÜŒ',
                   'AAAAEEEEIIIIOOOOUUUYNCÆØYØ')
$$;

-- The text in upper case with letters folded, "AA" written "Å", every run of other characters
-- than letters and digits made one blank, and no blanks at the ends.
create function oxa_charutil.normalize(p_tekst text) returns varchar
language sql immutable strict parallel safe as $$
  select btrim(regexp_replace(replace(oxa_charutil.fold_letters(p_tekst), 'AA', 'Å'),
                              '[^A-Z0-9ÆØÅ]+', ' ', 'g'))::varchar
$$;

-- The same for a search pattern: "%" and "_" stay wildcards, and "*" and "?" are taken as them.
create function oxa_charutil.normalize_arg(p_tekst text) returns varchar
language sql immutable strict parallel safe as $$
  select btrim(regexp_replace(replace(translate(oxa_charutil.fold_letters(p_tekst), '*?', '%_'), 'AA', 'Å'),
                              '[^A-Z0-9ÆØÅ%_]+', ' ', 'g'))::varchar
$$;

create function oxa_charutil.reverse(p_tekst text) returns varchar
language sql immutable strict parallel safe as $$ select pg_catalog.reverse(p_tekst)::varchar $$;

-- A four-character sound-alike code: the first letter and three digits, like Soundex, after the
-- spellings that sound alike in Norwegian names are brought together (Aa/Å, ch/k, ph/f, th/t,
-- c before a front vowel/s, z/s, w/v, q/k, x/ks, dt/t, hj- gj-/j, hv-/v). J counts as a vowel.
-- Hansen and Hanssen, Pedersen and Petersen, Christiansen and Kristiansen share their codes.
create function oxa_charutil.nor_soundex(p_tekst text) returns varchar
language plpgsql immutable strict parallel safe as $$
declare
  v      text := regexp_replace(oxa_charutil.fold_letters(p_tekst), '[^A-ZÆØÅ]', '', 'g');
  v_kode text;
  v_siff text;
  v_sist text;
  v_ch   text;
  i      integer;
begin
  if v = '' then
    return '';
  end if;
  v := replace(v, 'AA', 'Å');
  v := regexp_replace(v, '^(HJ|GJ)', 'J');
  v := regexp_replace(v, '^HV', 'V');
  v := replace(v, 'SCH', 'SJ');
  v := replace(v, 'CH', 'K');
  v := replace(v, 'CK', 'K');
  v := replace(v, 'PH', 'F');
  v := replace(v, 'TH', 'T');
  v := replace(v, 'DT', 'T');
  v := replace(v, 'QU', 'KV');
  v := regexp_replace(v, 'C([EIYÆØ])', 'S\1', 'g');
  v := translate(v, 'CQZW', 'KKSV');
  v := replace(v, 'X', 'KS');

  v_kode := substr(v, 1, 1);
  v_sist := case
              when v_kode in ('B', 'F', 'P', 'V') then '1'
              when v_kode in ('G', 'K', 'S') then '2'
              when v_kode in ('D', 'T') then '3'
              when v_kode = 'L' then '4'
              when v_kode in ('M', 'N') then '5'
              when v_kode = 'R' then '6'
              else ''
            end;
  for i in 2 .. length(v) loop
    exit when length(v_kode) >= 4;
    v_ch := substr(v, i, 1);
    v_siff := case
                when v_ch in ('B', 'F', 'P', 'V') then '1'
                when v_ch in ('G', 'K', 'S') then '2'
                when v_ch in ('D', 'T') then '3'
                when v_ch = 'L' then '4'
                when v_ch in ('M', 'N') then '5'
                when v_ch = 'R' then '6'
                when v_ch = 'H' then null      -- neither a sound nor a separator
                else ''                        -- vowels separate equal sounds
              end;
    if v_siff is null then
      continue;
    end if;
    if v_siff <> '' and v_siff <> v_sist then
      v_kode := v_kode || v_siff;
    end if;
    v_sist := v_siff;
  end loop;
  return rpad(v_kode, 4, '0')::varchar;
end $$;
