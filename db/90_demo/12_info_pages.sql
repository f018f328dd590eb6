-- Information pages of the demo tables.
set role oxa_eigar;

insert into oxa_metadata.applikasjon_info (objekttype, applikasjon_id, plattform_id, info) values
(105, null, 1,
'<html><head><title>Fotokort</title></head><body>
<h1>Fotokort</h1>
<p>Kvart fotokort skildrar eitt fotografi i samlinga: kva det viser, kven som tok det, kvar og når.
Registreringsnummeret har forma <b>FK-nnnnnnn</b> og blir tildelt når kortet blir lagra.</p>
<ul>
<li>Søk på slutten av ein tittel med <tt>%ord</tt>, på lyd med <tt>{Hansen}</tt>.</li>
<li>Eit kort er <i>kontrollert</i> når ein annan enn registratoren har gått det gjennom.</li>
</ul>
<p>Sjå også <a href="https://www.digitaltmuseum.no/">DigitaltMuseum</a>.</p>
</body></html>'),
(204, 2, 1,
'<html><head><title>Kunstverk</title></head><body>
<h1>Kunstverk i kunstsamlinga</h1>
<p>Inventarnummeret (<b>KM.nnnn</b>) står på baksida av verket. Mål blir oppgjevne som høgd x breidd i cm.</p>
</body></html>'),
(204, null, 1,
'<html><head><title>Kunstverk</title></head><body>
<h1>Kunstverk</h1><p>Verk i kunstsamlinga. Opne kunstsamlinga for fleire opplysningar.</p>
</body></html>'),
(305, null, null,
'<html><head><title>Dokument</title></head><body>
<h1>Arkivdokument</h1><p>Dokumenta er ordna i seriar etter arkivskapar. Innhaldet er søkbart som fritekst.</p>
</body></html>');
