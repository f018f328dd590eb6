-- Pictures of other kinds than the photo cards' JPEGs, for the picture windows: a TIFF of three
-- pages, a PNG with a transparent border, and one large, finely grained photograph as a scanner
-- gives it (a JPEG of about 20 MB at the highest quality). Each is the media file of a photo card
-- of its own (cards 20, 21 and 22), drawn here: colour bars and a caption that names the picture.
reset role;

do language plpython3u $py$
import io
from PIL import Image, ImageChops, ImageDraw, ImageFont

def font(size):
    try:
        return ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', size)
    except OSError:
        return ImageFont.load_default()

def caption(im, text, size):
    d = ImageDraw.Draw(im)
    f = font(size)
    box = d.textbbox((0, 0), text, font=f)
    w, h = box[2] - box[0], box[3] - box[1]
    x, y = size, im.height - h - 3 * size
    d.rectangle([x - size // 2, y - size // 2, x + w + size // 2, y + h + size], fill=(255, 255, 255))
    d.text((x, y), text, fill=(0, 0, 0), font=f)

def bars(w, h, colours):
    im = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(im)
    step = w / len(colours)
    for i, c in enumerate(colours):
        d.rectangle([int(i * step), 0, int((i + 1) * step), h], fill=c)
    return im

# Three pages, each of its own main colour, so that a page shown can be told from the others.
pages = []
for n, main in enumerate([(200, 40, 40), (40, 160, 60), (40, 70, 200)], start=1):
    im = Image.new('RGB', (800, 600), main)
    d = ImageDraw.Draw(im)
    d.rectangle([60, 60, 740, 160], fill=tuple(min(255, c + 50) for c in main))
    d.ellipse([560, 220, 740, 400], fill=(250, 230, 150))
    caption(im, 'Side %d av 3' % n, 40)
    pages.append(im)
tiff = io.BytesIO()
pages[0].save(tiff, 'TIFF', save_all=True, append_images=pages[1:], compression='tiff_deflate')

png = bars(640, 480, [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255),
                       (255, 0, 0), (0, 0, 255), (0, 0, 0)]).convert('RGBA')
caption(png, 'Testbilete PNG', 28)
alpha = Image.new('L', png.size, 0)
ImageDraw.Draw(alpha).rectangle([20, 20, 619, 459], fill=255)
png.putalpha(alpha)
pngbytes = io.BytesIO()
png.save(pngbytes, 'PNG')

# Fine grain in every channel over soft colour gradients: the JPEG keeps it, as it keeps the grain
# of a scanned negative, which makes the file large.
w, h = 3600, 2700
gx = Image.linear_gradient('L').rotate(90).resize((w, h))
gy = Image.linear_gradient('L').resize((w, h))
big = Image.merge('RGB', (gx, gy, ImageChops.invert(gx)))
grain = Image.merge('RGB', [Image.effect_noise((w // 2, h // 2), 48 + 16 * i).resize((w, h)) for i in range(3)])
big = Image.blend(big, grain, 0.4)
caption(big, 'Stort bilete, %d x %d' % (w, h), 90)
bigbytes = io.BytesIO()
big.save(bigbytes, 'JPEG', quality=100, subsampling=0)

ins = plpy.prepare("""insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde,
                                                       orig_filnamn, registrert_av)
                      values (105, $1, 1, oxa_felles.ordimage_med_eigenskapar($2), $3, 'REGISTRATOR')""",
                   ["bigint", "bytea", "text"])
plpy.execute(ins, [20, tiff.getvalue(), 'C:\\Bilete\\tre_sider.tif'])
plpy.execute(ins, [21, pngbytes.getvalue(), 'C:\\Bilete\\testbilete.png'])
plpy.execute(ins, [22, bigbytes.getvalue(), 'C:\\Bilete\\stort_bilete.jpg'])
plpy.execute("""insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id)
                select 105, k from unnest(array[20, 21, 22]) k
                on conflict (mediakort_tabell_id, mediakort_id) do nothing""")
$py$;
