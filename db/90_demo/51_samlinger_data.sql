-- Demo objects of the odontological collection (two hundred, enough to step through at length) and
-- of the four card collections (thirty-two in each): events, persons, places and types for the
-- odontological ones, and a photograph (drawn here: a coloured card with the object's name) linked
-- to every fourth object.
set role oxa_eigar;

-- Odontology -----------------------------------------------------------------------------------------

insert into odonto.person (person_id, navn, aktortype) values
  (1, 'Tannlege Hansen', 'Tannlege'), (2, 'Tanntekniker Berg', 'Tanntekniker'),
  (3, 'Dr. Lund', 'Lege'), (4, 'Norsk Tannlegeforening', 'Institusjon'),
  (5, 'Anna Dahl', 'Giver'), (6, 'Per Moen', 'Giver'), (7, 'Universitetets tannlegeskole', 'Institusjon'),
  (8, 'Instrumentmaker Holm', 'Produsent'), (9, 'Kari Strand', 'Pasient'), (10, 'Museet', 'Institusjon'),
  (11, 'Jens Vik', 'Samler'), (12, 'Sofie Lie', 'Tannlege');
insert into odonto.sted (sted_id, lokalitet) values
  (1, 'Oslo'), (2, 'Bergen'), (3, 'Trondheim'), (4, 'Stavanger'), (5, 'Tromsø'), (6, 'Kristiansand'),
  (7, 'Drammen'), (8, 'Hamar'), (9, 'Bodø'), (10, 'Ålesund');
insert into odonto.typer (type_id, type_betegnelse) values
  (1, 'Tang'), (2, 'Bor'), (3, 'Speil'), (4, 'Protese'), (5, 'Avtrykksskje'), (6, 'Tannlegestol'),
  (7, 'Sprøyte'), (8, 'Modell');
insert into odonto.outline (outline_nummer, tittel) values
  (1, 'Instrumenter'), (2, 'Proteser'), (3, 'Inventar'), (4, 'Undervisning'), (5, 'Diverse');

insert into odonto.objekt (objekt_id, museumsnummer, emneord, betegnelse, materiale, form, farge, innskrift,
                           stempel, maal, vekt, tilstand, beskrivelse, historikk, katalogdato)
select n, format('ODO-%s', 100 + n),
       (array['Kirurgi', 'Protetikk', 'Konservering', 'Inventar'])[1 + n % 4],
       (array['Ekstraksjonstang', 'Drillbor', 'Munnspeil', 'Helprotese', 'Avtrykksskje', 'Sprøyte',
              'Gipsmodell', 'Fotbor'])[1 + n % 8],
       (array['Stål', 'Messing', 'Kautsjuk', 'Porselen', 'Gips', 'Tre'])[1 + n % 6],
       (array['Buet', 'Rett', 'Rund', 'Oval'])[1 + n % 4],
       (array['Blank', 'Grå', 'Rosa', 'Hvit', 'Brun'])[1 + n % 5],
       case when n % 3 = 0 then 'C. ASH & SONS' end,
       case when n % 4 = 0 then 'Stemplet med nr. ' || (200 + n) end,
       format('L %s cm', 8 + n % 15), format('%s g', 20 + 7 * n),
       (array['God', 'Middels', 'Slitt'])[1 + n % 3],
       format('Objekt %s fra tannlegepraksis, brukt i behandling.', n),
       'Overført fra tannlegeskolens samling.',
       to_char(date '1987-01-05' + n * 17, 'DD.MM.YYYY')
  from generate_series(1, 200) n;
select setval('odonto.objekt_seq', 1000);

-- Every object was made (production) by a person at a place, most were used, and each came in by
-- an accession from a giver to the museum.
do $$
declare
  n integer;
  h integer;
begin
  for n in 1..200 loop
    h := odontologi.ny_hendelse(n, odontologi.get_hendelsestype_id('PRODUKSJON'), (1850 + n)::text, (1855 + n)::text);
    perform odontologi.ny_person_hendelse(h, 1 + n % 3 + (case when n % 3 = 2 then 5 else 0 end), null);
    perform odontologi.nytt_sted_hendelse(h, 1 + n % 10);
    if n % 3 <> 0 then
      h := odontologi.ny_hendelse(n, odontologi.get_hendelsestype_id('BRUK'), (1880 + n)::text, (1920 + n)::text);
      perform odontologi.ny_person_hendelse(h, case when n % 2 = 0 then 12 else 1 end, null);
      perform odontologi.nytt_sted_hendelse(h, 1 + (n + 3) % 10);
    end if;
    perform odontologi.ny_aksesjon(n, 3 + n % 3, (1950 + n)::text, null, 1 + (n + 5) % 10, 5 + n % 2 * 1 + (n % 5 = 0)::int * 6, 10);
    perform odontologi.ny_objekt__type(n, 1 + n % 8);
    if n % 4 = 0 then perform odontologi.ny_objekt__type(n, 1 + (n + 3) % 8); end if;
    perform odontologi.ny_objekt__outline(n, 1 + n % 5);
  end loop;
end $$;

-- The card collections ------------------------------------------------------------------------------

create function pg_temp.fyll_gjenstander(p_skjema text, p_tabell text, p_navn text[], p_prefiks text)
returns void language plpgsql as $$
begin
  execute format($i$
    insert into %I.%I (gjenstand_id, museumsnr, undernr, gjenstandsnavn, del_av, motiv_kort, utfoert_av, proveniens,
                       antall_deler, datering, reg_initialer, registreringsdato, registrert, korr1_initialer,
                       korr1_dato, korr1_lest, korr2_initialer, korr2_dato, korr2_lest, typebetegnelse, maal,
                       innramming, materiale, teknikk, rammemaal, beskrivelse, motiv, dekor, innskrifter,
                       brukshistorie, litteratur, ref_fotos, magasinert, utstilt, deponert, utlaan, konservert,
                       registreringshistorikk, merknader)
    select n, %L || '-' || (1000 + n), case when n %% 5 = 0 then '1' end, ($1)[1 + n %% array_length($1, 1)],
           case when n %% 4 = 0 then 'Sett ' || (n / 4) end,
           (array['Blomster', 'Kors', 'Ranker', 'Geometrisk'])[1 + n %% 4],
           (array['Ukjent', 'Ola Nordgård', 'Lokal håndverker', 'Verksted i byen'])[1 + n %% 4],
           'Gave fra gården ' || (array['Nordre', 'Søndre', 'Øvre', 'Nedre'])[1 + n %% 4] || ' Haug.',
           1 + n %% 3, (1650 + 9 * n)::text || '-tallet',
           (array['KH', 'ÅB', 'PL'])[1 + n %% 3], date '2019-02-01' + n * 11,
           (n %% 2)::text, case when n %% 3 = 0 then 'MR' end,
           case when n %% 3 = 0 then date '2020-05-01' + n end, case when n %% 3 = 0 then '1' else '0' end,
           null, null, '0',
           (array['Bruksgjenstand', 'Pyntegjenstand', 'Kultgjenstand'])[1 + n %% 3],
           format('H %%s cm, B %%s cm', 10 + n, 5 + n %% 7), case when n %% 6 = 0 then 'Treramme' end,
           (array['Tre', 'Sølv', 'Lin', 'Ull', 'Messing'])[1 + n %% 5],
           (array['Skåret', 'Drevet', 'Vevd', 'Brodert', 'Støpt'])[1 + n %% 5],
           case when n %% 6 = 0 then '40 x 30 cm' end,
           'Gjenstand ' || n || ' i god stand, med spor etter bruk.',
           'Motiv med ' || lower((array['Blomster', 'Kors', 'Ranker', 'Geometrisk'])[1 + n %% 4]) || '.',
           case when n %% 2 = 0 then 'Malt dekor i rødt og blått.' end,
           case when n %% 3 = 0 then 'Innskrift: ANNO ' || (1700 + n) end,
           'Brukt på gården til ca. 1900.', case when n %% 4 = 0 then 'Nordisk kunstleksikon, s. ' || n end,
           'Neg. nr. ' || (5000 + n), 'Magasin ' || (1 + n %% 3), case when n %% 5 = 0 then 'Basisutstillingen' end,
           null, null, case when n %% 7 = 0 then 'Rengjort 2015.' end,
           'Registrert ' || to_char(date '2019-02-01' + n * 11, 'YYYY-MM-DD') || '.', null
      from generate_series(1, 32) n$i$, p_skjema, p_tabell, p_prefiks) using p_navn;
  execute format('select setval(%L, 1000)', p_skjema || '.' || p_tabell || '_id_seq');
end $$;

select pg_temp.fyll_gjenstander('kirke', 'ks_gjenstand',
  array['Alterkalk', 'Disk', 'Lysestake', 'Døpefat', 'Messehagl', 'Alterduk', 'Prekestolteppe', 'Kirkeklokke'], 'KS');
select pg_temp.fyll_gjenstander('bygd', 'bs_gjenstand',
  array['Ølbolle', 'Kiste', 'Trau', 'Rokk', 'Kubbestol', 'Smørform', 'Skjeggkniv', 'Ljå'], 'BS');
select pg_temp.fyll_gjenstander('bygd', 'bys_gjenstand',
  array['Ølkanne', 'Skap', 'Vev'], 'BYS');
select setval('bygd.bys_gjenstand_id_seq', 1000);
select pg_temp.fyll_gjenstander('tekstil', 'tekstil_gjenstand',
  array['Bunad', 'Åkle', 'Sjal', 'Lue', 'Vott', 'Forkle', 'Skjorte', 'Teppe'], 'TS');
select pg_temp.fyll_gjenstander('etno', 'etno_gjenstand',
  array['Maske', 'Spyd', 'Kurv', 'Tromme', 'Skål', 'Halskjede', 'Kappe', 'Pipe'], 'ET');

update kirke.ks_gjenstand set x_registreringsdato = registreringsdato, x_reg_initialer = reg_initialer;
update bygd.bs_gjenstand set gammelt_nummer = 'B.' || (300 + gjenstand_id);
update tekstil.tekstil_gjenstand
   set gammelt_nummer = 'T.' || (300 + gjenstand_id),
       produsent = (array['Husflid', 'Vevstue i bygda', 'Ukjent'])[1 + gjenstand_id % 3],
       eier_bruker = 'Brukt av familien på ' || (array['Nordre', 'Søndre'])[1 + gjenstand_id % 2] || ' Haug.',
       kjonn_alder = (array['Kvinne, voksen', 'Mann, voksen', 'Barn'])[1 + gjenstand_id % 3];
update etno.etno_gjenstand
   set lokal_benevning = (array['Mwana pwo', 'Assegai', 'Ipu', 'Ngoma'])[1 + gjenstand_id % 4],
       innsamlet_av = (array['Misjonær Bøe', 'Kaptein Dahl', 'Ukjent'])[1 + gjenstand_id % 3],
       verdensdel = (array['Afrika', 'Oseania', 'Asia', 'Amerika'])[1 + gjenstand_id % 4],
       land = (array['Kongo', 'Ny-Zealand', 'Kina', 'Peru'])[1 + gjenstand_id % 4],
       sted = 'Landsby ved elva', etnisk_gruppe = (array['Chokwe', 'Maori', 'Han', 'Quechua'])[1 + gjenstand_id % 4],
       region = 'Innlandet', fra_gjenstandsprotokollen = 'Innført i protokollen ' || (1890 + gjenstand_id) || '.',
       livsloep = 'Brukt ved seremonier.', tilstand = (array['God', 'Middels', 'Skadet'])[1 + gjenstand_id % 3];

-- Photographs ---------------------------------------------------------------------------------------
-- Every fourth object of each collection has one (a media-group unit of its own whose card is the
-- object itself), linked through the shared link table and shown as the object's thumbnail.
reset role;
do language plpython3u $py$
import io
from PIL import Image, ImageDraw, ImageFont

def font(size):
    try:
        return ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', size)
    except OSError:
        return ImageFont.load_default()

colours = {2001: (230, 225, 205), 2101: (150, 60, 60), 2201: (90, 130, 70), 2301: (70, 90, 160),
           2401: (170, 120, 50)}
ins_fil = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                           orig_filnamn, registrert_av)
                          values ($1, $2, 1, oxa_felles.ordimage_med_eigenskapar($3), $4, 'REGISTRATOR')""",
                       ["integer", "bigint", "bytea", "text"])
for tabell, sql in [(2001, "select objekt_id id, betegnelse navn, museumsnummer nr from odonto.objekt"),
                    (2101, "select gjenstand_id id, gjenstandsnavn navn, museumsnr nr from kirke.ks_gjenstand"),
                    (2201, "select gjenstand_id id, gjenstandsnavn navn, museumsnr nr from bygd.bs_gjenstand"),
                    (2301, "select gjenstand_id id, gjenstandsnavn navn, museumsnr nr from tekstil.tekstil_gjenstand"),
                    (2401, "select gjenstand_id id, gjenstandsnavn navn, museumsnr nr from etno.etno_gjenstand")]:
    for row in plpy.execute(sql + " where mod(1 + 0 * 1, 1) = 0 order by 1"):
        n = row['id']
        if n % 4 != 1:
            continue
        base = colours[tabell]
        im = Image.new('RGB', (480, 360), base)
        d = ImageDraw.Draw(im)
        d.ellipse([150, 60, 330, 240], fill=tuple(min(255, c + 60) for c in base))
        d.rectangle([20, 270, 460, 340], fill=(255, 255, 255))
        d.text((32, 282), '%s %s' % (row['navn'], row['nr']), fill=(0, 0, 0), font=font(26))
        out = io.BytesIO()
        im.save(out, 'JPEG', quality=85)
        plpy.execute(ins_fil, [tabell, n, out.getvalue(), 'C:\\Bilete\\%s.jpg' % row['nr']])
$py$;

insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
select distinct mediakort_tabell_id, mediakort_id from oxa_felles.media_fil
 where mediakort_tabell_id in (2001, 2101, 2201, 2301, 2401);
update oxa_felles.mediagruppe_enhet e
   set tittel = 'Fotografi av objekt ' || e.mediakort_id,
       frimerkebilde = (select compat.process(f.bilde, 'maxScale=120 120 fileFormat=JFIF')
                          from oxa_felles.media_fil f
                         where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id
                         order by f.mediafil_id limit 1)
 where e.mediakort_tabell_id in (2001, 2101, 2201, 2301, 2401);
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, e.mediakort_tabell_id, e.mediakort_id, 1, '1'
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id in (2001, 2101, 2201, 2301, 2401);

update odonto.objekt o set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e where e.mediakort_tabell_id = 2001 and e.mediakort_id = o.objekt_id;
update kirke.ks_gjenstand o set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e where e.mediakort_tabell_id = 2101 and e.mediakort_id = o.gjenstand_id;
update bygd.bs_gjenstand o set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e where e.mediakort_tabell_id = 2201 and e.mediakort_id = o.gjenstand_id;
update tekstil.tekstil_gjenstand o set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e where e.mediakort_tabell_id = 2301 and e.mediakort_id = o.gjenstand_id;
update etno.etno_gjenstand o set mediagruppe_enhets_id = e.mediagruppe_enhet_id
  from oxa_felles.mediagruppe_enhet e where e.mediakort_tabell_id = 2401 and e.mediakort_id = o.gjenstand_id;
