-- Reports of the demo: a list of objects for every ordinary table, a card per photo card, and a
-- catalogue of art works. Each writes XML that its stylesheet turns into XHTML.
set role oxa_eigar;

-- One page per photo card.
--   <fotokortrapport><fotokort id=".." regnr=".."><tittel/><motiv/><fotograf/><stad/>
--   <teknikk/><aar/><dato/><kontrollert/></fotokort>...</fotokortrapport>
create procedure foto.rapport_fotokort(i_objekt_id_liste oxa_metadata.objekt_id_liste_t, inout resultatbuffer text)
language sql as $$
  select coalesce(resultatbuffer, '') ||
         xmlelement(name fotokortrapport,
           (select xmlagg(xmlelement(name fotokort,
                            xmlattributes(k.fotokort_id as id, k.registreringsnr as regnr),
                            xmlelement(name tittel, k.tittel),
                            xmlelement(name motiv, k.motiv),
                            xmlelement(name fotograf, f.etternavn || coalesce(', ' || f.fornavn, '')),
                            xmlelement(name stad, s.stadnamn || coalesce(' (' || s.kommune || ')', '')),
                            xmlelement(name teknikk, t.teknikk),
                            xmlelement(name aar, k.aar),
                            xmlelement(name dato, to_char(k.dato, 'DD.MM.YYYY')),
                            xmlelement(name kontrollert, case k.kontrollert when '1' then 'Ja' else 'Nei' end))
                          order by array_position(i_objekt_id_liste::integer[], k.fotokort_id))
              from foto.fotokort k
              left join foto.fotograf f on f.fotograf_id = k.fotograf_id
              left join foto.sted s on s.sted_id = k.sted_id
              left join foto.teknikk t on t.teknikk_id = k.teknikk_id
             where k.fotokort_id = any (i_objekt_id_liste::integer[])))::text
$$;

--   <katalog><verk inventarnr=".."><tittel/><kunstnar/><datering/><teknikk/><mal/>
--   <plassering/><utstillingar><utstilling/>...</utstillingar></verk>...</katalog>
create procedure kunst.rapport_katalog(i_objekt_id_liste oxa_metadata.objekt_id_liste_t, inout resultatbuffer text)
language sql as $$
  select coalesce(resultatbuffer, '') ||
         xmlelement(name katalog,
           (select xmlagg(xmlelement(name verk,
                            xmlattributes(v.inventarnr as inventarnr),
                            xmlelement(name tittel, v.tittel),
                            xmlelement(name kunstnar, k.namn),
                            xmlelement(name datering, v.datering),
                            xmlelement(name teknikk, t.teknikk),
                            xmlelement(name mal, v.hoegde_cm || ' x ' || v.breidde_cm || ' cm'),
                            xmlelement(name plassering, p.plassering),
                            xmlelement(name utstillingar,
                              (select xmlagg(xmlelement(name utstilling, u.tittel) order by u.fra_dato)
                                 from kunst.verk_utstilling vu join kunst.utstilling u using (utstilling_id)
                                where vu.verk_id = v.verk_id)))
                          order by v.inventarnr)
              from kunst.verk v
              left join kunst.kunstnar k on k.kunstnar_id = v.kunstnar_id
              left join kunst.teknikk t on t.teknikk_id = v.teknikk_id
              left join kunst.plassering p on p.plassering_id = v.plassering_id
             where v.verk_id = any (i_objekt_id_liste::integer[])))::text
$$;

insert into oxa_metadata.rapport__format (formatnavn, sorteringsnr) values ('XHTML', 1);

insert into oxa_metadata.rapport__stylesheet (navn, display_navn, url, landskap, innhold) values
('objektliste', 'Tabell', 'oxa:stylesheet/objektliste', '0',
$xsl$<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.w3.org/1999/xhtml" exclude-result-prefixes="xsl">
  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"
              doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
              doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>
  <xsl:template match="/objektliste">
    <html>
      <head>
        <title><xsl:value-of select="@tittel"/></title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt }
          table { border-collapse: collapse; width: 100% }
          th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top }
          th { background: #ddd }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="@tittel"/></h1>
        <p><xsl:value-of select="count(objekt)"/> objekt</p>
        <!-- over the page's width: without it the table keeps to the narrowest its words allow -->
        <table width="100%">
          <tr><xsl:for-each select="kolonne"><th><xsl:value-of select="."/></th></xsl:for-each></tr>
          <xsl:for-each select="objekt">
            <tr><xsl:for-each select="felt"><td><xsl:value-of select="."/></td></xsl:for-each></tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>$xsl$),
('fotokort', 'Fotokort', 'oxa:stylesheet/fotokort', '0',
$xsl$<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.w3.org/1999/xhtml" exclude-result-prefixes="xsl">
  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"
              doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
              doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>
  <xsl:template match="/fotokortrapport">
    <html>
      <head>
        <title>Fotokort</title>
        <style type="text/css">
          body { font-family: serif; font-size: 11pt }
          div.kort { border: 1px solid #555; padding: 8px; margin-bottom: 12px }
          h2.ny { page-break-before: always }
          dt { font-weight: bold; float: left; width: 8em }
          dd { margin-left: 9em }
        </style>
      </head>
      <body>
        <xsl:for-each select="fotokort">
          <div class="kort">
            <!-- each card on a page of its own; the break on the heading, which viewers honour -->
            <h2>
              <xsl:if test="position() &gt; 1"><xsl:attribute name="class">ny</xsl:attribute></xsl:if>
              <xsl:value-of select="@regnr"/>: <xsl:value-of select="tittel"/>
            </h2>
            <dl>
              <dt>Motiv</dt><dd><xsl:value-of select="motiv"/></dd>
              <dt>Fotograf</dt><dd><xsl:value-of select="fotograf"/></dd>
              <dt>Stad</dt><dd><xsl:value-of select="stad"/></dd>
              <dt>Teknikk</dt><dd><xsl:value-of select="teknikk"/></dd>
              <dt>År</dt><dd><xsl:value-of select="aar"/></dd>
              <dt>Dato</dt><dd><xsl:value-of select="dato"/></dd>
              <dt>Kontrollert</dt><dd><xsl:value-of select="kontrollert"/></dd>
            </dl>
          </div>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>$xsl$),
('kunstkatalog', 'Katalog', 'oxa:stylesheet/kunstkatalog', '1',
$xsl$<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.w3.org/1999/xhtml" exclude-result-prefixes="xsl">
  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"
              doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
              doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>
  <xsl:template match="/katalog">
    <html>
      <head>
        <title>Katalog over kunstverk</title>
        <style type="text/css">
          body { font-family: serif }
          table { border-collapse: collapse; width: 100% }
          th, td { border-bottom: 1px solid #999; padding: 3px 8px; text-align: left; vertical-align: top }
        </style>
      </head>
      <body>
        <h1>Katalog over kunstverk</h1>
        <table width="100%">
          <tr><th>Inventarnr.</th><th>Tittel</th><th>Kunstnar</th><th>Datering</th><th>Teknikk</th>
              <th>Mål</th><th>Plassering</th><th>Utstillingar</th></tr>
          <xsl:for-each select="verk">
            <tr>
              <td><xsl:value-of select="@inventarnr"/></td>
              <td><em><xsl:value-of select="tittel"/></em></td>
              <td><xsl:value-of select="kunstnar"/></td>
              <td><xsl:value-of select="datering"/></td>
              <td><xsl:value-of select="teknikk"/></td>
              <td><xsl:value-of select="mal"/></td>
              <td><xsl:value-of select="plassering"/></td>
              <td><xsl:for-each select="utstillingar/utstilling"><xsl:value-of select="."/><br/></xsl:for-each></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>$xsl$);

insert into oxa_metadata.rapport__rapport (rapportnavn, tittel, implementasjon) values
  ('OBJEKTLISTE', 'Objektliste',
   'call oxa_rapport.objektliste([%ObjektIDListe%], [%ObjektTypeID%], [%Resultatobjekt%])'),
  ('FOTOKORT', 'Fotokort', 'call foto.rapport_fotokort([%ObjektIDListe%], [%Resultatobjekt%])'),
  ('KUNSTKATALOG', 'Katalog over kunstverk', 'call kunst.rapport_katalog([%ObjektIDListe%], [%Resultatobjekt%])');

insert into oxa_metadata.rapport__rapport_med_format (rapportnavn, formatnavn, stylesheetnavn) values
  ('OBJEKTLISTE', 'XHTML', 'objektliste'),
  ('FOTOKORT', 'XHTML', 'fotokort'),
  ('KUNSTKATALOG', 'XHTML', 'kunstkatalog');

insert into oxa_metadata.rapport__rapport_objekttype (rapportnavn, tabell_id)
select 'OBJEKTLISTE', tabell_id from oxa_metadata.skjema__tabell where tabell_type = 1
union all select 'FOTOKORT', 105
union all select 'KUNSTKATALOG', 204;
