-- Relation roles of the demo, the thumbnails of its photographs, and a few photographs linked to
-- things, so that the viewers of objects with pictures have something to show.
set role oxa_eigar;

-- In the order the dialog lists them (the table's own order: no ORDER BY).
insert into oxa_felles.mediagruppe_relasjon (id, navn, kort_beskrivelse, standard) values
  (1, 'Avbilder', 'Fotografiet viser objektet', '1'),
  (2, 'Detalj', 'Fotografiet viser en detalj av objektet', '1'),
  (3, 'Miljø', 'Fotografiet viser objektet der det står eller var i bruk', '1'),
  (4, 'Før konservering', 'Fotografiet er tatt før objektet ble konservert', '0'),
  (5, 'Etter konservering', 'Fotografiet er tatt etter at objektet ble konservert', '0'),
  (6, 'Merke eller signatur', 'Fotografiet viser et merke, et stempel eller en signatur på objektet', '0');

select oxa_felles.lag_felles_mediagruppe_enhet(s, r)
  from (values ('eks', 'oxa_eks'), ('foto', 'oxa_foto'), ('kunst', 'oxa_kunst'), ('arkiv', 'oxa_arkiv')) v(s, r);

-- The photographs as a table of the model, so that they can be dragged from a search window and
-- dropped on an object, and opened from the explorer under the photo collection (whose category
-- holds photographs and photo cards) to be searched and shown in their own viewer. Its id is
-- above the collections' own; its icons are the photo cards'.
insert into oxa_metadata.skjema__tabell
  (tabell_id, navn, display_navn, tabell_type, primaer_nokkel_felt, normalisering, kategori_id, skjema, sekvens,
   sorteringsnr, objektviser_flapp_tittel, beskrivelse_kort, primaer_soeke_felt, bruk_init_oppsett, ikon_lite,
   ikon_stort)
select 1001, 'OXA_FELLES.MEDIAGRUPPE_ENHET', 'Fotografi', 1, 'MEDIAGRUPPE_ENHET_ID', 0, 1, 'OXA_FELLES', null, 90,
       'Fotografi', 'Fotografi som kan koplast til objekt', 'TITTEL', 0, k.ikon_lite, k.ikon_stort
  from oxa_metadata.skjema__tabell k
 where k.tabell_id = 105;
insert into oxa_metadata.skjema__tabell_for_appl (applikasjon_id, tabell_id)
select a, 1001 from unnest(array[-1, 1, 2, 3, 10]) a;
insert into oxa_metadata.skjema__felt
  (felt_id, tabell_id, navn, display_navn, default_bredde, data_type, data_lengde, er_obligatorisk,
   inkluder_i_kopiering, bokstav_type, popup_type, popup_query, sorteringsnr, er_kontekst_felt, beskrivelse_kort)
values
  (100101, 1001, 'MEDIAGRUPPE_ENHET_ID', 'Id', 60, 'NUMBER', 22, '1', '0', 0, 0, null, 1, '0', null),
  (100102, 1001, 'TITTEL', 'Tittel', 200, 'VARCHAR2', 400, '0', '0', 0, 0, null, 2, '0', null);
insert into oxa_metadata.skjema__rolle_for_tabell (tabell_id, rolle) values (1001, 'oxa_foto');

-- Each unit of the photo cards gets its card's title and a stamp picture of its first file.
reset role;
update oxa_felles.mediagruppe_enhet e
   set tittel = k.tittel,
       frimerkebilde = (select compat.process(f.bilde, 'maxScale=120 120 fileFormat=JFIF')
                          from oxa_felles.media_fil f
                         where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id
                         order by f.mediafil_id limit 1)
  from foto.fotokort k
 where e.mediakort_tabell_id = 105 and k.fotokort_id = e.mediakort_id;

-- The first three things have a photograph each.
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, 12, e.mediakort_id, 1, '1'
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 105 and e.mediakort_id between 1 and 3;
