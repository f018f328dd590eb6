-- Server-side reports. A report's IMPLEMENTASJON is a statement the client runs after filling in
-- its placeholders; it writes the report as XML, which apply_stylesheet1 turns into XHTML with
-- the format's stylesheet. A report is a procedure with the parameters
--     (i_objekt_id_liste oxa_metadata.objekt_id_liste_t, ..., inout resultatbuffer text)
-- called as
--     call <procedure>([%ObjektIDListe%], ..., [%Resultatobjekt%])
-- so the client binds the ids as :ObjektIDListe, an empty text as :ResultatObjekt, and reads the
-- XML from the result column RESULTATBUFFER.
set role oxa_eigar;

-- The writer object of the reports: what they wrote so far.
create type oxa_metadata.oxa_writer_t as (resultatbuffer text);
-- The ids of the objects a report runs on, as text.
create domain oxa_metadata.objekt_id_liste_t as text[];

create schema oxa_rapport;
grant usage on schema oxa_rapport to public;

-- Transforms XML with the stylesheet that I_STYLESHEETURL names. Only the stylesheets stored in
-- RAPPORT__STYLESHEET are used; nothing is fetched from outside the database.
create procedure oxa_rapport.apply_stylesheet1(i_xml text, i_stylesheeturl text, out o_result text)
language plpgsql as $$
declare
  v_xslt text;
begin
  select s.innhold into v_xslt from oxa_metadata.rapport__stylesheet s where s.url = i_stylesheeturl;
  if v_xslt is null then
    raise exception 'Fann ikkje stilarket %', coalesce(i_stylesheeturl, 'NULL') using errcode = '58P01';
  end if;
  if i_xml is null then
    raise exception 'Rapporten gav ingen XML' using errcode = '22023';
  end if;
  o_result := xslt_process(i_xml, v_xslt);
end $$;

-- The XML name of a field: its column name, kept only when it is a plain name.
create function oxa_rapport.element_name(p_navn text) returns text
language sql immutable strict as $$
  select case when p_navn ~ '^[A-Za-z_][A-Za-z0-9_.-]*$' then lower(p_navn) else 'felt' end
$$;

-- A report for the objects of any table of the model: one row per object with the fields the
-- metadata shows (pictures and other binary fields left out), in the field order of the model;
-- a key with a pick list shows the list's text for it.
--   <objektliste tabell="..." tittel="...">
--     <kolonne navn="TITTEL">Tittel</kolonne> ...
--     <objekt id="17"><felt navn="TITTEL">...</felt> ...</objekt> ...
--   </objektliste>
create procedure oxa_rapport.objektliste(i_objekt_id_liste oxa_metadata.objekt_id_liste_t,
                                          i_tabell_id integer,
                                          inout resultatbuffer text)
language plpgsql as $$
declare
  v_tab     record;
  v_rel     regclass;
  v_nokkel  name;
  v_typ     text;
  v_felt    record;
  v_kolonner text := '';
  v_uttrykk  text := '';
  v_xml      xml;
begin
  select t.navn, t.skjema, coalesce(t.display_navn, t.navn) as tittel, t.primaer_nokkel_felt
    into v_tab from oxa_metadata.skjema__tabell t where t.tabell_id = i_tabell_id;
  if not found then
    raise exception 'Fann ingen tabell med id % i metadata', i_tabell_id using errcode = '22023';
  end if;
  v_rel := to_regclass(format('%I.%I',
             lower(coalesce(v_tab.skjema, split_part(v_tab.navn, '.', 1))),
             lower(case when strpos(v_tab.navn, '.') > 0
                        then substr(v_tab.navn, strpos(v_tab.navn, '.') + 1) else v_tab.navn end)));
  if v_rel is null then
    raise exception 'Tabellen % finst ikkje i databasen', v_tab.navn using errcode = '42P01';
  end if;
  select a.attname, format_type(a.atttypid, a.atttypmod) into v_nokkel, v_typ from pg_attribute a
   where a.attrelid = v_rel and a.attname = lower(v_tab.primaer_nokkel_felt) and not a.attisdropped;
  if v_nokkel is null then
    raise exception 'Tabellen % har ingen primærnøkkel i metadata', v_tab.navn using errcode = '22023';
  end if;

  for v_felt in
    select f.navn, coalesce(f.display_navn, f.navn) as display_navn, a.attname, f.popup_type, f.popup_query
      from oxa_metadata.skjema__felt f
      join pg_attribute a on a.attrelid = v_rel and a.attname = lower(f.navn) and not a.attisdropped
     where f.tabell_id = i_tabell_id and f.ignorer = '0'
       and upper(f.data_type) not in ('ORDIMAGE', 'ORDAUDIO', 'ORDVIDEO', 'BLOB', 'BFILE', 'LONG RAW')
     order by f.sorteringsnr nulls last, f.display_navn
  loop
    v_kolonner := v_kolonner || format(', xmlelement(name kolonne, xmlattributes(%L as navn), %L::text)',
                                       upper(v_felt.navn), v_felt.display_navn);
    if v_felt.popup_type = 1 and v_felt.popup_query is not null then
      -- a key shown as the text its pick list gives it (the list's query is the metadata's own)
      v_uttrykk := v_uttrykk || format(
        ', xmlelement(name felt, xmlattributes(%L as navn), '
        '(select q.tekst::text from (%s) q where q.id = r.%I limit 1))',
        upper(v_felt.navn), v_felt.popup_query, v_felt.attname);
    else
      v_uttrykk := v_uttrykk || format(', xmlelement(name felt, xmlattributes(%L as navn), r.%I)',
                                       upper(v_felt.navn), v_felt.attname);
    end if;
  end loop;
  if v_uttrykk = '' then
    raise exception 'Tabellen % har ingen felt å vise', v_tab.navn using errcode = '22023';
  end if;

  execute format(
    'select xmlelement(name objektliste, xmlattributes($1 as tabell, $2 as tittel)'
    '                  %s,'
    '                  (select xmlagg(xmlelement(name objekt, xmlattributes(r.%I as id) %s)'
    '                                 order by array_position($3::%s[], r.%I))'
    '                     from %s r where r.%I = any ($3::%s[])))',
    v_kolonner, v_nokkel, v_uttrykk, v_typ, v_nokkel, v_rel, v_nokkel, v_typ)
    into v_xml
    using case when strpos(v_tab.navn, '.') > 0 or v_tab.skjema is null then v_tab.navn
               else v_tab.skjema || '.' || v_tab.navn end,
          v_tab.tittel, i_objekt_id_liste;
  resultatbuffer := coalesce(resultatbuffer, '') || v_xml::text;
end $$;
