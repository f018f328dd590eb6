-- The initial values of a new card as the batch insertion hands them: an init layout document
-- (<SearchTreeLayout> with the root table's node and one <Field ID=".." NodeID="..">value</Field>
-- per value) instead of the plain <KORT><KOLONNE>value</KOLONNE></KORT> form media_server.nytt_kort
-- reads. The fields are named by their id in the metadata, so the columns come from there and never
-- from the text; a field of another table, or one the metadata does not know, refuses the document.
create function media_server.init_oppsett_som_kort(p_tabell_id integer, p_init text)
returns text language plpgsql stable as $$
declare
  v_doc   xml;
  v_node  text;
  v_f     xml;
  v_id    integer;
  v_namn  text;
  v_verdi text;
  v_ut    text := '';
begin
  if nullif(btrim(p_init), '') is null then return p_init; end if;
  v_doc := xmlparse(document p_init);
  if (xpath('name(/*)', v_doc))[1]::text <> 'SearchTreeLayout' then return p_init; end if;
  -- The root node of the data model is the table's own.
  v_node := (xpath('/SearchTreeLayout/DataModel/Node[@TableID="' || p_tabell_id || '"]/@ID', v_doc))[1]::text;
  foreach v_f in array xpath('/SearchTreeLayout/CustomSearchLayout//Field', v_doc) loop
    if v_node is null or (xpath('string(/*/@NodeID)', v_f))[1]::text <> v_node then
      raise exception 'Startverdiar kan berre gjelde felt i tabell %', p_tabell_id using errcode = '22023';
    end if;
    v_id := nullif((xpath('string(/*/@ID)', v_f))[1]::text, '')::integer;
    select lower(f.navn) into v_namn from oxa_metadata.skjema__felt f
     where f.felt_id = v_id and f.tabell_id = p_tabell_id;
    if v_namn is null then
      raise exception 'Feltet % finst ikkje i tabell %', v_id, p_tabell_id using errcode = '42703';
    end if;
    -- xpath answers a text already escaped as element content.
    v_verdi := (xpath('string(/*)', v_f))[1]::text;
    v_ut := v_ut || format('<%1$s>%2$s</%1$s>', v_namn, coalesce(v_verdi, ''));
  end loop;
  return '<KORT>' || v_ut || '</KORT>';
end $$;
