#!/usr/bin/env python3
"""Draws the demo's graphic symbols and table icons and writes them as SQL.

    python3 db/tools/make_symbols.py > db/90_demo/06_symbols.sql

Each pictogram is a list of shapes in a unit square, painted in order. A picture is rendered at
four times its size and scaled down, so the 16x16 and 32x32 icons get smooth edges. Only the
standard library is used: the PNG files are written with zlib and struct.
"""
import base64
import math
import struct
import zlib

# shapes ---------------------------------------------------------------------------------------


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x <= x1 and y0 <= y <= y1 else None


def frame(x0, y0, x1, y1, width, colour):
    def paint(x, y):
        inside = x0 <= x <= x1 and y0 <= y <= y1
        inner = x0 + width < x < x1 - width and y0 + width < y < y1 - width
        return colour if inside and not inner else None
    return paint


def circle(cx, cy, r, colour, y_max=None):
    def paint(x, y):
        if y_max is not None and y > y_max:
            return None
        return colour if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None
    return paint


def ring(cx, cy, r, width, colour):
    def paint(x, y):
        d = math.hypot(x - cx, y - cy)
        return colour if r - width / 2 <= d <= r + width / 2 else None
    return paint


def line(xa, ya, xb, yb, width, colour):
    def paint(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        return colour if math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= width / 2 else None
    return paint


def polygon(points, colour):
    def paint(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                inside = not inside
        return colour if inside else None
    return paint


# colours (RGBA)
DARK = (40, 44, 52, 255)
GREY = (120, 124, 130, 255)
LIGHT = (235, 238, 242, 255)
WHITE = (255, 255, 255, 255)
SKY = (120, 180, 230, 255)
GREEN = (70, 150, 80, 255)
YELLOW = (245, 200, 40, 255)
RED = (205, 50, 45, 255)
BROWN = (140, 90, 50, 255)
DARKBROWN = (95, 60, 35, 255)
GOLD = (200, 160, 50, 255)
BLUE = (45, 95, 170, 255)
PURPLE = (120, 70, 150, 255)
ORANGE = (230, 130, 40, 255)
TAN = (205, 175, 125, 255)
TEAL = (40, 140, 140, 255)

# pictograms -------------------------------------------------------------------------------------


def person(colour):
    return [circle(0.5, 0.30, 0.17, colour), circle(0.5, 1.0, 0.40, colour, y_max=0.94)]


PICTOGRAMS = {
    'kamera': [rect(0.30, 0.18, 0.55, 0.30, DARK), rect(0.08, 0.28, 0.92, 0.84, DARK),
               circle(0.5, 0.56, 0.22, LIGHT), circle(0.5, 0.56, 0.15, BLUE), circle(0.45, 0.51, 0.05, WHITE),
               rect(0.74, 0.34, 0.86, 0.42, YELLOW)],
    'fotografi': [rect(0.08, 0.14, 0.92, 0.86, WHITE), frame(0.08, 0.14, 0.92, 0.86, 0.04, GREY),
                  rect(0.16, 0.22, 0.84, 0.78, SKY), circle(0.68, 0.36, 0.08, YELLOW),
                  polygon([(0.16, 0.78), (0.40, 0.42), (0.58, 0.66), (0.68, 0.54), (0.84, 0.78)], GREEN)],
    'fotograf': person(GREEN) + [rect(0.56, 0.60, 0.92, 0.86, DARK), circle(0.74, 0.73, 0.08, SKY)],
    'person': person(BLUE),
    'kunstnar': person(PURPLE) + [polygon([(0.28, 0.16), (0.72, 0.16), (0.76, 0.10), (0.30, 0.06)], DARK)],
    'arkivskapar': person(GREY) + [rect(0.58, 0.56, 0.94, 0.94, TAN), frame(0.58, 0.56, 0.94, 0.94, 0.03, DARKBROWN)],
    'stad': [circle(0.5, 0.38, 0.28, RED), polygon([(0.27, 0.52), (0.73, 0.52), (0.5, 0.94)], RED),
             circle(0.5, 0.38, 0.11, WHITE)],
    'film': [rect(0.18, 0.06, 0.82, 0.94, DARK)]
            + [rect(0.22, 0.10 + i * 0.16, 0.30, 0.18 + i * 0.16, WHITE) for i in range(5)]
            + [rect(0.70, 0.10 + i * 0.16, 0.78, 0.18 + i * 0.16, WHITE) for i in range(5)]
            + [rect(0.36, 0.12, 0.64, 0.46, TAN), rect(0.36, 0.54, 0.64, 0.88, TAN)],
    'merkelapp': [polygon([(0.08, 0.50), (0.46, 0.10), (0.90, 0.10), (0.90, 0.54), (0.52, 0.92)], ORANGE),
                  circle(0.74, 0.26, 0.07, WHITE)],
    'kiste': [rect(0.08, 0.36, 0.92, 0.86, BROWN), rect(0.08, 0.20, 0.92, 0.38, DARKBROWN),
              rect(0.44, 0.34, 0.56, 0.50, GOLD), line(0.08, 0.62, 0.92, 0.62, 0.04, DARKBROWN)],
    'maleri': [rect(0.06, 0.10, 0.94, 0.90, GOLD), rect(0.18, 0.22, 0.82, 0.78, SKY),
               polygon([(0.18, 0.78), (0.38, 0.50), (0.56, 0.70), (0.66, 0.58), (0.82, 0.78)], GREEN),
               circle(0.36, 0.36, 0.07, YELLOW)],
    'pensel': [line(0.18, 0.86, 0.62, 0.40, 0.12, BROWN), line(0.62, 0.40, 0.80, 0.20, 0.16, GREY),
               polygon([(0.74, 0.16), (0.92, 0.06), (0.86, 0.26)], RED)],
    'bygning': [polygon([(0.08, 0.36), (0.5, 0.08), (0.92, 0.36)], GREY), rect(0.08, 0.36, 0.92, 0.42, DARK),
                rect(0.16, 0.44, 0.26, 0.82, LIGHT), rect(0.36, 0.44, 0.46, 0.82, LIGHT),
                rect(0.54, 0.44, 0.64, 0.82, LIGHT), rect(0.74, 0.44, 0.84, 0.82, LIGHT),
                rect(0.06, 0.82, 0.94, 0.92, DARK)],
    'staffeli': [line(0.26, 0.94, 0.46, 0.10, 0.07, BROWN), line(0.74, 0.94, 0.54, 0.10, 0.07, BROWN),
                 rect(0.20, 0.22, 0.80, 0.62, WHITE), frame(0.20, 0.22, 0.80, 0.62, 0.03, DARKBROWN),
                 circle(0.42, 0.42, 0.08, RED), circle(0.60, 0.38, 0.07, BLUE)],
    'dokument': [polygon([(0.18, 0.06), (0.66, 0.06), (0.84, 0.24), (0.84, 0.94), (0.18, 0.94)], WHITE),
                 polygon([(0.66, 0.06), (0.84, 0.24), (0.66, 0.24)], LIGHT),
                 line(0.18, 0.06, 0.66, 0.06, 0.03, GREY), line(0.18, 0.06, 0.18, 0.94, 0.03, GREY),
                 line(0.18, 0.94, 0.84, 0.94, 0.03, GREY), line(0.84, 0.24, 0.84, 0.94, 0.03, GREY),
                 line(0.66, 0.06, 0.84, 0.24, 0.03, GREY)]
                + [line(0.28, 0.36 + i * 0.12, 0.74, 0.36 + i * 0.12, 0.04, BLUE) for i in range(5)],
    'arkivboks': [rect(0.10, 0.16, 0.90, 0.88, TAN), frame(0.10, 0.16, 0.90, 0.88, 0.03, DARKBROWN),
                  rect(0.10, 0.16, 0.90, 0.30, DARKBROWN), rect(0.32, 0.44, 0.68, 0.62, WHITE),
                  line(0.38, 0.53, 0.62, 0.53, 0.03, DARK)],
    'mappe': [polygon([(0.06, 0.22), (0.38, 0.22), (0.46, 0.32), (0.94, 0.32), (0.94, 0.84), (0.06, 0.84)], YELLOW),
              rect(0.06, 0.40, 0.94, 0.84, GOLD)],
    'lenkje': [ring(0.36, 0.5, 0.2, 0.08, TEAL), ring(0.64, 0.5, 0.2, 0.08, BLUE)],
}

# table id -> pictogram of its icon
TABLE_ICONS = {
    12: 'kiste', 40: 'person',
    101: 'fotograf', 102: 'stad', 103: 'film', 104: 'merkelapp', 105: 'fotografi', 106: 'lenkje',
    201: 'kunstnar', 202: 'pensel', 203: 'bygning', 204: 'maleri', 205: 'staffeli', 206: 'lenkje',
    301: 'arkivskapar', 302: 'arkivboks', 303: 'merkelapp', 304: 'person', 305: 'dokument',
}

# named symbols, for the tree views
SYMBOLS = {
    'Mappe': 'mappe', 'Fotograf': 'fotograf', 'Fotokort': 'fotografi', 'Kamera': 'kamera',
    'Kunstnar': 'kunstnar', 'Kunstverk': 'maleri', 'Arkivskapar': 'arkivskapar', 'Serie': 'arkivboks',
    'Dokument': 'dokument', 'Stad': 'stad', 'Emneord': 'merkelapp',
}

# pictures of objects (thing id, art work id)
THING_PICTURES = {1: 'kiste', 3: 'kiste', 5: 'kiste', 7: 'kiste', 9: 'merkelapp'}
WORK_PICTURES = {i: ('maleri' if i % 3 else 'staffeli') for i in range(1, 13)}

# rendering --------------------------------------------------------------------------------------


def render(shapes, size, oversample=4):
    big = size * oversample
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(oversample):
                for sx in range(oversample):
                    x = (px * oversample + sx + 0.5) / big
                    y = (py * oversample + sy + 0.5) / big
                    colour = None
                    for shape in shapes:
                        c = shape(x, y)
                        if c is not None:
                            colour = c
                    if colour is not None:
                        a = colour[3] / 255.0
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = oversample * oversample
            alpha = acc[3] / n
            if alpha > 0:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(alpha * 255)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def sql_bytes(data):
    return "decode('%s', 'base64')" % base64.b64encode(data).decode('ascii')


def main():
    cache = {}

    def picture(name, size):
        if (name, size) not in cache:
            cache[(name, size)] = png(render(PICTOGRAMS[name], size, 4 if size <= 32 else 2))
        return cache[(name, size)]

    out = ['-- Graphic symbols, table icons and a few pictures of objects, drawn by',
           '-- db/tools/make_symbols.py (PNG). Regenerate with',
           '--     python3 db/tools/make_symbols.py > db/90_demo/06_symbols.sql',
           'set role oxa_eigar;', '']
    for symbol, name in SYMBOLS.items():
        for size in (16, 32):
            out.append("insert into oxa_metadata.oxa__image (name, format, image) values ('%s', '%dx%d', "
                       "compat.ordimage_from(%s));" % (symbol, size, size, sql_bytes(picture(name, size))))
    out.append('')
    for table, name in TABLE_ICONS.items():
        out.append('update oxa_metadata.skjema__tabell set ikon_lite = %s, ikon_stort = %s where tabell_id = %d;'
                   % (sql_bytes(picture(name, 16)), sql_bytes(picture(name, 32)), table))
    out.append('')
    for thing, name in THING_PICTURES.items():
        out.append('update eks.ting set bilde = compat.ordimage_from(%s) where ting_id = %d;'
                   % (sql_bytes(picture(name, 128)), thing))
    for work, name in WORK_PICTURES.items():
        out.append('update kunst.verk set bilde = compat.ordimage_from(%s) where verk_id = %d;'
                   % (sql_bytes(picture(name, 128)), work))
    print('\n'.join(out))


if __name__ == '__main__':
    main()
