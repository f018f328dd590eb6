-- The multi-image window and the place picker of the demo. The thing "Drikkehorn" (ting 4) has
-- five pictures in three formats over three media-group units: card 1100/1 a JPEG and a PNG, card
-- 1100/2 a TIFF and a JPEG (its unit is the default), card 1100/3 a grey PNG. Every one has a
-- stamp picture of its own. The thing ting 6 has one picture without a stamp picture,
-- which the window leaves out. The places are a small register over several counties.
reset role;
grant select, insert on oxa_felles.sted to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;
grant usage, select on sequence oxa_felles.sted_id_seq to oxa_foto, oxa_kunst, oxa_arkiv, oxa_eks;

do language plpython3u $py$
import io
from PIL import Image, ImageDraw, ImageFont

def font(size):
    try:
        return ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', size)
    except OSError:
        return ImageFont.load_default()

# A picture of its own colour with its number and format written large, so that the one shown
# can be told from the others, in the window and in a screenshot.
def picture(n, fmt, colour, size=(900, 600), mode='RGB'):
    im = Image.new('RGB', size, colour)
    d = ImageDraw.Draw(im)
    w, h = size
    for i in range(0, w, 60):
        d.line([(i, 0), (i, h)], fill=tuple(min(255, c + 30) for c in colour), width=2)
    d.ellipse([w - 260, 60, w - 60, 260], fill=(250, 230, 150))
    d.rectangle([40, h - 170, 560, h - 40], fill=(255, 255, 255))
    d.text((60, h - 160), 'Bilde %d' % n, fill=(0, 0, 0), font=font(56))
    d.text((60, h - 95), fmt, fill=(60, 60, 60), font=font(36))
    if mode != 'RGB':
        im = im.convert(mode)
    out = io.BytesIO()
    if fmt == 'JPEG':
        im.save(out, 'JPEG', quality=88)
    elif fmt == 'PNG':
        im.save(out, 'PNG')
    else:
        im.save(out, 'TIFF', compression='tiff_deflate')
    return out.getvalue()

ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, registrert_av)
                      values (1100, $1, 1, oxa_felles.ordimage_med_eigenskapar($2), $3, 'REGISTRATOR')""",
                   ["bigint", "bytea", "text"])
files = [(1, 1, 'JPEG', (190, 50, 50), 'RGB'), (1, 2, 'PNG', (50, 150, 70), 'RGB'),
         (2, 3, 'TIFF', (50, 80, 190), 'RGB'), (2, 4, 'JPEG', (200, 140, 30), 'RGB'),
         (3, 5, 'PNG', (120, 120, 120), 'L'), (4, 6, 'JPEG', (130, 60, 150), 'RGB')]
for card, n, fmt, colour, mode in files:
    ext = {'JPEG': 'jpg', 'PNG': 'png', 'TIFF': 'tif'}[fmt]
    plpy.execute(ins, [card, picture(n, fmt, colour, mode=mode), 'C:\\Bilete\\drikkehorn_%d.%s' % (n, ext)])
$py$;

-- Stamp pictures of the files (not of card 4's: that one is left out of lists).
update oxa_felles.media_fil
   set icon_representation = compat.process(bilde, 'maxScale=120 120 fileFormat=JFIF')
 where mediakort_tabell_id = 1100 and mediakort_id between 1 and 3;

insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id, tittel)
select 1100, k, 'Drikkehorn, bilde ' || k from generate_series(1, 4) k;
update oxa_felles.mediagruppe_enhet e
   set frimerkebilde = (select f.icon_representation from oxa_felles.media_fil f
                         where f.mediakort_tabell_id = e.mediakort_tabell_id and f.mediakort_id = e.mediakort_id
                         order by f.mediafil_id limit 1)
 where e.mediakort_tabell_id = 1100;
insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, relasjon_id, er_default)
select e.mediagruppe_enhet_id, 12, case when e.mediakort_id = 4 then 6 else 4 end, 1,
       case when e.mediakort_id in (2, 4) then '1' else '0' end
  from oxa_felles.mediagruppe_enhet e
 where e.mediakort_tabell_id = 1100;

insert into oxa_felles.sted (sted_id, nasjon, fylke, kommune, lokalitet, adresse, omraade, gaardsnavn, prestegjeld, gnr, bnr)
values
  (1, 'Norge', 'Vestland', 'Bergen', 'Bryggen', 'Bryggen 1', 'Sentrum', null, 'Bergen domkirke', null, null),
  (2, 'Norge', 'Vestland', 'Bergen', 'Nordnes', 'Nordnesbakken 4', 'Sentrum', null, 'Nykirken', '165', '112'),
  (3, 'Norge', 'Vestland', 'Voss', 'Bordalsgjelet', null, 'Vossevangen', 'Finne', 'Voss', '42', '3'),
  (4, 'Norge', 'Vestland', 'Voss', 'Kvitheim', null, 'Bømoen', 'Kvitheim', 'Voss', '40', '1'),
  (5, 'Norge', 'Vestland', 'Ulvik', 'Ulvik sentrum', null, 'Hardanger', 'Hakestad', 'Ulvik', '18', '2'),
  (6, 'Norge', 'Vestland', 'Kvam', 'Norheimsund', 'Sandvenvegen 40', 'Hardanger', 'Sandven', 'Kvam', '75', '9'),
  (7, 'Norge', 'Vestland', 'Sogndal', 'Kaupanger', null, 'Sogn', 'Kaupanger', 'Sogndal', '15', '1'),
  (8, 'Norge', 'Vestland', 'Luster', 'Urnes', null, 'Sogn', 'Ornes', 'Hafslo', '87', '1'),
  (9, 'Norge', 'Rogaland', 'Stavanger', 'Gamle Stavanger', 'Øvre Strandgate 88', 'Sentrum', null, 'Domkirken', '57', '190'),
  (10, 'Norge', 'Rogaland', 'Hå', 'Obrestad', null, 'Jæren', 'Obrestad', 'Nærbø', '9', '4'),
  (11, 'Norge', 'Rogaland', 'Sokndal', 'Hauge', null, 'Dalane', 'Hauge', 'Sokndal', '40', '12'),
  (12, 'Norge', 'Oslo', 'Oslo', 'Bygdøy', 'Museumsveien 10', 'Frogner', 'Bygdøy kongsgård', 'Frogner', '2', '1'),
  (13, 'Norge', 'Oslo', 'Oslo', 'Gamlebyen', 'Oslogate 13', 'Gamle Oslo', null, 'Gamlebyen', '234', '15'),
  (14, 'Norge', 'Innlandet', 'Lillehammer', 'Maihaugen', 'Maihaugvegen 1', 'Sentrum', 'Bjørnstad', 'Fåberg', '97', '1'),
  (15, 'Norge', 'Innlandet', 'Lom', 'Garmo', null, 'Ottadalen', 'Garmo', 'Lom', '120', '2'),
  (16, 'Norge', 'Innlandet', 'Vågå', 'Sandbu', null, 'Ottadalen', 'Sandbu', 'Vågå', '64', '1'),
  (17, 'Norge', 'Trøndelag', 'Trondheim', 'Sverresborg', 'Sverresborg allé 13', 'Byåsen', null, 'Ilen', '51', '7'),
  (18, 'Norge', 'Trøndelag', 'Røros', 'Bergstaden', 'Kjerkgata 39', 'Sentrum', null, 'Røros', '1', '1'),
  (19, 'Norge', 'Trøndelag', 'Oppdal', 'Vang', null, 'Oppdal', 'Vang', 'Oppdal', '3', '5'),
  (20, 'Norge', 'Nordland', 'Bodø', 'Kjerringøy', null, 'Salten', 'Kjerringøy handelssted', 'Bodin', '74', '6'),
  (21, 'Norge', 'Nordland', 'Vågan', 'Kabelvåg', null, 'Lofoten', 'Storvågan', 'Vågan', '23', '11'),
  (22, 'Norge', 'Troms', 'Tromsø', 'Folkeparken', null, 'Tromsøya', null, 'Tromsø', '119', '1'),
  (23, 'Norge', 'Finnmark', 'Alta', 'Hjemmeluft', null, 'Altafjorden', null, 'Alta', '30', '4'),
  (24, 'Norge', 'Agder', 'Kristiansand', 'Kongsgård', null, 'Lund', 'Kongsgård', 'Oddernes', '8', '2'),
  (25, 'Norge', 'Agder', 'Arendal', 'Merdø', null, 'Skjærgården', 'Merdøgaard', 'Arendal', '505', '1'),
  (26, 'Norge', 'Vestfold', 'Tønsberg', 'Slottsfjellet', null, 'Sentrum', null, 'Tønsberg', '103', '1'),
  (27, 'Norge', 'Telemark', 'Seljord', 'Flatdal', null, 'Vest-Telemark', 'O''Neill-garden', 'Seljord', '21', '3'),
  (28, 'Sverige', 'Jämtland', 'Östersund', 'Jamtli', null, 'Frösön', null, 'Östersund', null, null),
  (29, 'Danmark', 'Midtjylland', 'Aarhus', 'Den Gamle By', 'Viborgvej 2', 'Aarhus C', null, 'Aarhus', null, null),
  (30, 'Norge', 'Møre og Romsdal', 'Molde', 'Romsdalsmuseet', 'Per Amdams veg 4', 'Sentrum', null, 'Molde', '25', '60');
