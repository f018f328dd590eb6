-- Objects as HTML pages. AsHtml makes the page of one object of any table of the metadata model:
-- its fields with their captions (pick-list fields by their text), its pictures and the pictures
-- of its media cards. The page is kept in the session and read in pieces:
--
--   select oxa_objectpresentation.ashtml(:tabell, :nokkel, :klient) as buffersize
--   select oxa_objectpresentation.firstbuffer() as buffer      -- then nextbuffer() until empty
--
-- Pages link further pages only to routines of the allow-list display_rutine, which display()
-- runs by name with the link's arguments as values:
--
--   select oxa_objectpresentation.display(:pakke, :rutine, :namn, :verdiar) as buffersize
--
-- Pictures are linked as internal://database/images.cgi?table=..&column=..&key=.. and served by
-- oxa_lobconvert. Values and keys are bound, names quoted as identifiers.
set role oxa_eigar;
create schema oxa_objectpresentation;
grant usage on schema oxa_objectpresentation to public;

-- The routines pages may ask for by name (display.cgi).
create table oxa_objectpresentation.display_rutine (
  pakke  varchar(128) not null check (pakke = lower(pakke)),
  rutine varchar(128) not null check (rutine = lower(rutine)),
  primary key (pakke, rutine)
);
grant select on oxa_objectpresentation.display_rutine to public;

create function oxa_objectpresentation.html(p_tekst text) returns text
language sql immutable as $$
  select replace(replace(replace(replace(coalesce(p_tekst, ''), '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;')
$$;

-- A value for a URL's query: everything but letters, digits and -._~ percent-encoded (UTF-8).
create function oxa_objectpresentation.url(p_tekst text) returns text
language sql immutable as $$
  select coalesce(string_agg(case when b between 48 and 57 or b between 65 and 90 or b between 97 and 122
                                       or b in (45, 46, 95, 126)
                                  then chr(b) else '%' || upper(lpad(to_hex(b), 2, '0')) end, '' order by i), '')
    from (select i, get_byte(convert_to(coalesce(p_tekst, ''), 'UTF8'), i) b
            from generate_series(0, length(convert_to(coalesce(p_tekst, ''), 'UTF8')) - 1) i) x
$$;

create function oxa_objectpresentation.bilete_url(p_tabell text, p_kolonne text, p_nokkel text, p_w integer)
returns text language sql immutable as $$
  select 'internal://database/images.cgi?table=' || oxa_objectpresentation.url(p_tabell)
         || '&column=' || oxa_objectpresentation.url(p_kolonne) || '&key=' || oxa_objectpresentation.url(p_nokkel)
         || '&mimeout=image/jpeg&w=' || p_w || '&h=0'
$$;

-- The page kept for firstbuffer and nextbuffer; answers its length.
create function oxa_objectpresentation.behald(p_side text) returns integer
language plpgsql volatile as $$
begin
  perform set_config('oxa_objectpresentation.side', p_side, false);
  perform set_config('oxa_objectpresentation.pos', '1', false);
  return length(p_side);
end $$;

create function oxa_objectpresentation.firstbuffer() returns text
language plpgsql volatile as $$
begin
  perform set_config('oxa_objectpresentation.pos', '1', false);
  return oxa_objectpresentation.nextbuffer();
end $$;

create function oxa_objectpresentation.nextbuffer() returns text
language plpgsql volatile as $$
declare
  v_pos integer := coalesce(nullif(current_setting('oxa_objectpresentation.pos', true), ''), '1')::integer;
  v_del text := substr(coalesce(current_setting('oxa_objectpresentation.side', true), ''), v_pos, 30000);
begin
  perform set_config('oxa_objectpresentation.pos', (v_pos + length(v_del))::text, false);
  return v_del;
end $$;

-- The table of the model by the name the client knows it by (NAVN, which may carry the schema).
create function oxa_objectpresentation.finn_tabell(p_tabell text) returns oxa_metadata.skjema__tabell
language sql stable as $$
  select t.* from oxa_metadata.skjema__tabell t
   where upper(t.navn) = upper(p_tabell) or upper(t.skjema || '.' || t.navn) = upper(p_tabell)
   order by t.tabell_id limit 1
$$;

create function oxa_objectpresentation.kvalifisert(t oxa_metadata.skjema__tabell) returns text
language sql immutable as $$
  select upper(case when t.navn like '%.%' then t.navn else t.skjema || '.' || t.navn end)
$$;

-- The body of an object's page: caption, fields, pictures. Null when the row does not exist.
create function oxa_objectpresentation.objekt_html(p_tabell text, p_nokkel text, p_bilete_breidde integer)
returns text language plpgsql stable as $$
declare
  t         oxa_metadata.skjema__tabell;
  v_namn    text;
  v_rel     regclass;
  v_nokkel  name;
  v_type    text;
  v_rad     jsonb;
  v_html    text;
  v_verdi   text;
  v_tekst   text;
  f         record;
  b         record;
begin
  t := oxa_objectpresentation.finn_tabell(p_tabell);
  if t.tabell_id is null then
    raise exception 'Tabellen % finst ikkje i metadata', p_tabell using errcode = 'P0002';
  end if;
  v_namn := oxa_objectpresentation.kvalifisert(t);
  v_rel := to_regclass(lower(v_namn));
  select a.attname, format_type(a.atttypid, a.atttypmod) into v_nokkel, v_type
    from pg_attribute a
   where a.attrelid = v_rel and a.attname = lower(t.primaer_nokkel_felt) and a.attnum > 0 and not a.attisdropped;
  if v_nokkel is null then
    raise exception 'Tabellen % har ingen primærnøkkel', v_namn using errcode = '42P10';
  end if;
  begin
    execute format('select jsonb_build_object(%s) from %s t where t.%I = cast($1 as %s)',
                   (select string_agg(case when a.atttypid = 'compat.ordimage'::regtype
                                           then format('%L, (t.%I) is not null', a.attname, a.attname)
                                           else format('%L, t.%I', a.attname, a.attname) end, ', ' order by a.attnum)
                      from pg_attribute a where a.attrelid = v_rel and a.attnum > 0 and not a.attisdropped),
                   v_rel, v_nokkel, v_type)
      into v_rad using p_nokkel;
  exception when invalid_text_representation or numeric_value_out_of_range then
    v_rad := null;
  end;
  if v_rad is null then
    return null;
  end if;

  v_html := '<h2>' || oxa_objectpresentation.html(coalesce(t.objektviser_flapp_tittel, t.display_navn))
            || ' ' || oxa_objectpresentation.html(p_nokkel) || '</h2>' || chr(10)
            || '<table cellspacing="0" cellpadding="3">' || chr(10);
  for f in select * from oxa_metadata.skjema__felt sf
            where sf.tabell_id = t.tabell_id and upper(sf.data_type) not in ('ORDIMAGE', 'BLOB', 'BFILE')
              and v_rad ? lower(sf.navn)
            order by sf.sorteringsnr, sf.felt_id loop
    v_verdi := v_rad ->> lower(f.navn);
    v_tekst := null;
    if v_verdi is not null and f.popup_type = 1 and f.popup_query is not null then
      begin
        execute 'select q.tekst::text from (' || f.popup_query || ') q where q.id::text = $1 limit 1'
          into v_tekst using v_verdi;
      exception when others then
        v_tekst := null;
      end;
    end if;
    v_html := v_html || '<tr><th align="left" valign="top">' || oxa_objectpresentation.html(f.display_navn)
              || '</th><td>' || oxa_objectpresentation.html(coalesce(v_tekst, v_verdi)) || '</td></tr>' || chr(10);
  end loop;
  v_html := v_html || '</table>' || chr(10);

  -- the row's own pictures
  for f in select sf.* from oxa_metadata.skjema__felt sf
            where sf.tabell_id = t.tabell_id and upper(sf.data_type) = 'ORDIMAGE'
              and coalesce((v_rad ->> lower(sf.navn))::boolean, false)
            order by sf.sorteringsnr, sf.felt_id loop
    v_html := v_html || '<p><img src="' || oxa_objectpresentation.html(oxa_objectpresentation.bilete_url(v_namn, upper(f.navn), p_nokkel, p_bilete_breidde))
              || '" alt="' || oxa_objectpresentation.html(f.display_navn) || '"></p>' || chr(10);
  end loop;

  -- the pictures of the object as a media card, and of the media cards linked to it
  for b in select mf.mediafil_id, mf.orig_filnamn
             from oxa_felles.media_fil mf
            where (mf.mediakort_tabell_id = t.tabell_id and mf.mediakort_id::text = p_nokkel)
               or exists (select 1 from oxa_felles.mediagruppe_eksterntobjekt e
                            join oxa_felles.mediagruppe_enhet u using (mediagruppe_enhet_id)
                           where e.tabell_id = t.tabell_id and e.rad_id::text = p_nokkel
                             and u.mediakort_tabell_id = mf.mediakort_tabell_id and u.mediakort_id = mf.mediakort_id)
            order by mf.mediafil_id loop
    v_html := v_html || '<p><img src="' || oxa_objectpresentation.html(oxa_objectpresentation.bilete_url(
                                             'OXA_FELLES.MEDIA_FIL', 'BILDE', b.mediafil_id::text, p_bilete_breidde))
              || '" alt="' || oxa_objectpresentation.html(regexp_replace(coalesce(b.orig_filnamn, ''), '^.*[\\/]', ''))
              || '"></p>' || chr(10);
  end loop;
  return v_html;
end $$;

create function oxa_objectpresentation.side(p_tittel text, p_kropp text) returns text
language sql immutable as $$
  select '<html><head><meta charset="utf-8"><title>' || oxa_objectpresentation.html(p_tittel)
         || '</title></head><body>' || chr(10) || p_kropp || '</body></html>' || chr(10)
$$;

-- The page of one object. The client type names the kind of client ('OXA' for the desktop
-- program); every client gets the same page here.
create function oxa_objectpresentation.ashtml(p_tabell text, p_nokkel text, p_klient text default 'OXA')
returns integer language plpgsql volatile as $$
declare
  v_kropp text := oxa_objectpresentation.objekt_html(p_tabell, p_nokkel, 400);
  t oxa_metadata.skjema__tabell := oxa_objectpresentation.finn_tabell(p_tabell);
begin
  if v_kropp is null then
    v_kropp := '<p>Fann ikkje objektet ' || oxa_objectpresentation.html(p_nokkel) || ' i '
               || oxa_objectpresentation.html(t.display_navn) || '.</p>' || chr(10);
  elsif exists (select 1 from oxa_metadata.mb__mediakort_tabell m where m.tabell_id = t.tabell_id) then
    v_kropp := v_kropp || '<p><a href="internal://database/display.cgi?schema=oxa_objectpresentation&amp;exec=bileteside&amp;tabell='
               || oxa_objectpresentation.url(p_tabell) || '&amp;nokkel=' || oxa_objectpresentation.url(p_nokkel)
               || '">Vis bileta i full storleik</a></p>' || chr(10);
  end if;
  return oxa_objectpresentation.behald(oxa_objectpresentation.side(t.display_navn || ' ' || p_nokkel, v_kropp));
end $$;

-- A page of the allow-list, by name: the routine gets the argument names and values as two arrays
-- and answers the page.
create function oxa_objectpresentation.display(p_pakke text, p_rutine text, p_namn text[], p_verdiar text[])
returns integer language plpgsql volatile as $$
declare
  v_side text;
begin
  if not exists (select 1 from oxa_objectpresentation.display_rutine d
                  where d.pakke = lower(p_pakke) and d.rutine = lower(p_rutine)) then
    raise exception 'Rutinen %.% er ikkje tillaten for visning', p_pakke, p_rutine using errcode = '42501';
  end if;
  execute format('select %I.%I($1, $2)', lower(p_pakke), lower(p_rutine)) into v_side using p_namn, p_verdiar;
  return oxa_objectpresentation.behald(v_side);
end $$;

-- The value of a named argument.
create function oxa_objectpresentation.argument(p_namn text[], p_verdiar text[], p_kva text) returns text
language sql immutable as $$
  select p_verdiar[i] from generate_subscripts(p_namn, 1) i where lower(p_namn[i]) = lower(p_kva) limit 1
$$;

-- The object's pictures in full size (arguments tabell and nokkel).
create function oxa_objectpresentation.bileteside(p_namn text[], p_verdiar text[]) returns text
language plpgsql stable as $$
declare
  v_tabell text := oxa_objectpresentation.argument(p_namn, p_verdiar, 'tabell');
  v_nokkel text := oxa_objectpresentation.argument(p_namn, p_verdiar, 'nokkel');
  v_kropp  text := oxa_objectpresentation.objekt_html(v_tabell, v_nokkel, 0);
begin
  return oxa_objectpresentation.side(coalesce(v_tabell, '') || ' ' || coalesce(v_nokkel, ''),
                                     coalesce(v_kropp, '<p>Fann ikkje objektet.</p>'));
end $$;

insert into oxa_objectpresentation.display_rutine (pakke, rutine) values ('oxa_objectpresentation', 'bileteside');

grant execute on all functions in schema oxa_objectpresentation to public;
