#!/usr/bin/env python3
"""Draws the demo game's sprites and packs them into its sprite sheet.

    python3 draw_sprites.py OUTPUT_DIR [SHEET_SOURCE]

Writes one PNG per sprite into OUTPUT_DIR (named after the sprite in lower case). With SHEET_SOURCE (the
asset builder's source of a packed sheet, game.assets: "sheet NAME.png pack [padding N] [width W]" and
"sprite NAME FILE.png [pivot ...]" lines), it also packs the sprites it names into OUTPUT_DIR/NAME.png and
writes OUTPUT_DIR/NAME.sheet.assets, the same sheet as rectangles of that image, for the asset builder. The
packing repeats every sprite's outermost pixels into the padding around it, so that a sprite drawn stretched
or scaled never blends its edges with the transparent space or a neighbour (the asset builder's own packer
leaves the padding empty).

Everything is drawn procedurally with a fixed random seed, so a build always makes the same pictures; only
the Python standard library is used (the PNGs are written with zlib). Sizes are in pixels; the game draws one
physics unit as 20 pixels, so a 2 x 2 unit box is a 40 x 40 sprite.
"""

import math
import os
import random
import struct
import sys
import zlib


class Canvas:
    """An RGBA picture with straight (not premultiplied) alpha."""

    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def blend(self, x, y, colour, coverage=1.0):
        """Paints colour (r, g, b[, a]) over the pixel at (x, y) with the given coverage (0..1)."""
        if x < 0 or y < 0 or x >= self.width or y >= self.height or coverage <= 0:
            return
        r, g, b = colour[0], colour[1], colour[2]
        a = (colour[3] if len(colour) > 3 else 255) / 255.0 * min(coverage, 1.0)
        dst = self.pixels[y * self.width + x]
        da = dst[3] / 255.0
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            dst[i] = int(round((c * a + dst[i] * da * (1 - a)) / out_a))
        dst[3] = int(round(out_a * 255))

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            for x in range(max(0, int(x0)), min(self.width, int(x1))):
                self.blend(x, y, colour)

    def shape(self, inside, colour, samples=3, box=None):
        """Fills the pixels where inside(x, y) holds, antialiased with samples x samples points per pixel where
        the pixel's corners disagree. box (x0, y0, x1, y1) limits the pixels looked at."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        if x0 >= x1 or y0 >= y1:
            return
        step = 1.0 / samples
        above = [inside(x, y0) for x in range(x0, x1 + 1)]
        for y in range(y0, y1):
            below = [inside(x, y + 1) for x in range(x0, x1 + 1)]
            for i, x in enumerate(range(x0, x1)):
                corners = (above[i], above[i + 1], below[i], below[i + 1])
                if all(corners) and inside(x + 0.5, y + 0.5):
                    self.blend(x, y, colour)
                    continue
                if not any(corners) and not inside(x + 0.5, y + 0.5):
                    continue
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    self.blend(x, y, colour, hits / float(samples * samples))
            above = below

    def circle(self, cx, cy, radius, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, colour,
                   box=(cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1))

    def rounded(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if x < x0 or x > x1 or y < y0 or y > y1:
                return False
            dx = max(x0 + radius - x, 0, x - (x1 - radius))
            dy = max(y0 + radius - y, 0, y - (y1 - radius))
            return dx * dx + dy * dy <= radius * radius

        self.shape(inside, colour, box=(x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def polygon(self, points, colour):
        def inside(x, y):
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape(inside, colour, box=(min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def line(self, x0, y0, x1, y1, width, colour):
        def inside(x, y):
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = 0 if length2 == 0 else max(0, min(1, ((x - x0) * dx + (y - y0) * dy) / length2))
            px, py = x0 + t * dx - x, y0 + t * dy - y
            return px * px + py * py <= (width / 2.0) ** 2

        r = width / 2.0 + 1
        self.shape(inside, colour, samples=2,
                   box=(min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r))

    def png(self):
        rows = b"".join(b"\0" + bytes(c for p in self.pixels[y * self.width:(y + 1) * self.width] for c in p)
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour[:3]) + tuple(colour[3:])


# Block interiors are flat in their middle, so that a screenshot can be checked against these colours.
WOOD = (181, 122, 64)
STONE = (150, 152, 162)
GLASS = (170, 222, 245, 190)
CRYSTAL = (205, 70, 215)


def wooden(width, height, cracked, rng):
    c = Canvas(width, height)
    c.rect(0, 0, width, height, shade(WOOD, 0.6))
    c.rect(2, 2, width - 2, height - 2, WOOD)
    # Grain along the longer side, kept away from the middle.
    horizontal = width >= height
    length, across = (width, height) if horizontal else (height, width)
    for k in range(3):
        offset = 3 + rng.randrange(max(1, across // 4))
        if k == 1:
            offset = across - 4 - rng.randrange(max(1, across // 4))
        for t in range(3, length - 3):
            wobble = int(1.2 * math.sin(t / 6.0 + k))
            a = offset + wobble
            if horizontal:
                c.blend(t, a, shade(WOOD, 0.8))
            else:
                c.blend(a, t, shade(WOOD, 0.8))
    if cracked:
        crack(c, rng, shade(WOOD, 0.35))
    return c


def stony(width, height, cracked, rng):
    c = Canvas(width, height)
    c.rect(0, 0, width, height, shade(STONE, 0.6))
    c.rect(2, 2, width - 2, height - 2, STONE)
    for _ in range(width * height // 40):
        x, y = rng.randrange(2, width - 2), rng.randrange(2, height - 2)
        if abs(x - width / 2.0) < 5 and abs(y - height / 2.0) < 5:
            continue
        c.blend(x, y, shade(STONE, rng.choice((0.82, 1.12))))
    if cracked:
        crack(c, rng, shade(STONE, 0.4))
    return c


def glassy(width, height, cracked, rng):
    c = Canvas(width, height)
    c.rect(0, 0, width, height, (90, 160, 205, 235))
    c.rect(2, 2, width - 2, height - 2, GLASS)
    c.line(4, height - 6, min(width, height) - 4, 4, 2, (255, 255, 255, 150))
    if cracked:
        crack(c, rng, (255, 255, 255, 220))
    return c


def crack(c, rng, colour):
    x, y = c.width * 0.3, 0.0
    while y < c.height:
        nx = x + rng.uniform(-0.3, 0.3) * c.width
        ny = y + rng.uniform(0.2, 0.45) * c.height
        c.line(x, y, nx, ny, 1.6, colour)
        x, y = nx, ny


def ball(size):
    c = Canvas(size, size)
    r = size / 2.0
    c.circle(r, r, r - 0.5, (40, 42, 52))
    c.circle(r, r, r - 2.5, (78, 80, 96))
    c.circle(r * 0.7, r * 0.7, r * 0.35, (170, 172, 190, 200))
    return c


def crystal_body(size):
    c = Canvas(size, size)
    r = size / 2.0
    c.circle(r, r, r - 0.5, shade(CRYSTAL, 0.55))
    c.circle(r, r, r - 2.5, CRYSTAL)
    return c


def crystal_eye(size):
    c = Canvas(size, size)
    r = size / 2.0
    c.circle(r, r, r - 0.5, (255, 255, 255))
    c.circle(r + 1, r + 0.5, r * 0.45, (30, 20, 40))
    return c


def shine(size):
    c = Canvas(size, size)
    c.polygon([(size * 0.2, size * 0.6), (size * 0.55, size * 0.15), (size * 0.8, size * 0.3),
               (size * 0.35, size * 0.75)], (255, 255, 255, 170))
    return c


def roof(width, height, rng):
    c = Canvas(width, height)
    c.polygon([(0, height), (width / 2.0, 0), (width, height)], shade(WOOD, 0.6))
    c.polygon([(4, height - 2), (width / 2.0, 3.5), (width - 4, height - 2)], shade(WOOD, 1.05))
    return c


def dot(size, colour):
    c = Canvas(size, size)
    r = size / 2.0
    c.circle(r, r, r - 0.3, colour)
    return c


def puff(size):
    c = Canvas(size, size)
    r = size / 2.0
    for dx, dy, rr in ((0, 0, 0.55), (-0.3, 0.15, 0.4), (0.32, 0.12, 0.42), (0.05, -0.28, 0.38)):
        c.circle(r + dx * r, r + dy * r, rr * r, (245, 245, 245, 210))
    return c


def chip(width, height, colour, angle):
    c = Canvas(width + 4, width + 4)
    m = (width + 4) / 2.0
    ca, sa = math.cos(angle), math.sin(angle)
    corners = [(-width / 2.0, -height / 2.0), (width / 2.0, -height / 2.0), (width / 2.0, height / 2.0),
               (-width / 2.0, height / 2.0)]
    c.polygon([(m + x * ca - y * sa, m + x * sa + y * ca) for x, y in corners], colour)
    return c


def sparkle(size, phase):
    c = Canvas(size, size)
    m = size / 2.0
    arm = m * (0.45 + 0.55 * phase)
    c.polygon([(m, m - arm), (m + arm * 0.22, m - arm * 0.22), (m + arm, m), (m + arm * 0.22, m + arm * 0.22),
               (m, m + arm), (m - arm * 0.22, m + arm * 0.22), (m - arm, m), (m - arm * 0.22, m - arm * 0.22)],
              (255, 245, 170, int(140 + 115 * phase)))
    return c


def star(size, full):
    c = Canvas(size, size)
    m = size / 2.0
    points = []
    for i in range(10):
        radius = m - 2 if i % 2 == 0 else (m - 2) * 0.45
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((m + radius * math.cos(angle), m + radius * math.sin(angle)))
    c.polygon(points, (120, 80, 10) if full else (70, 70, 80))
    inner = [(m + (x - m) * 0.82, m + (y - m) * 0.82 + 1) for x, y in points]
    c.polygon(inner, (255, 205, 40) if full else (150, 150, 160))
    return c


def hills(width, height, colour, seed, bumps):
    """A strip of rounded hills whose bottom row is solid; tiles seamlessly side by side."""
    c = Canvas(width, height)
    rng = random.Random(seed)
    phases = [rng.uniform(0, 2 * math.pi) for _ in range(3)]

    def top(x):
        t = 2 * math.pi * x / width
        h = 0.55 + 0.2 * math.sin(bumps * t + phases[0]) + 0.12 * math.sin(2 * bumps * t + phases[1]) \
            + 0.06 * math.sin(5 * t + phases[2])
        return height * (1 - h)

    c.shape(lambda x, y: y >= top(x), colour, samples=2)
    return c


def peaks(width, height, colour, seed, snow):
    c = Canvas(width, height)
    rng = random.Random(seed)
    tops = [(0, height * 0.55)]
    x = 0
    while x < width:
        x += rng.randint(width // 8, width // 4)
        tops.append((min(x, width), height * rng.uniform(0.05, 0.5)))
    tops[-1] = (width, height * 0.55)
    c.polygon([(0, height)] + tops + [(width, height)], colour)
    if snow:
        for px, py in tops[1:-1]:
            c.polygon([(px - 18, py + 22), (px, py), (px + 18, py + 22)], (235, 240, 250))
    return c


def clouds(width, height, seed):
    c = Canvas(width, height)
    rng = random.Random(seed)
    for k in range(3):
        cx = width * (k + 0.5) / 3.0 + rng.uniform(-30, 30)
        cy = height * rng.uniform(0.45, 0.6)
        for _ in range(5):
            r = rng.uniform(18, 34)
            c.circle(cx + rng.uniform(-45, 45), cy + rng.uniform(-12, 12), r, (255, 255, 255, 230))
    return c


def pines(width, height, colour, seed):
    c = Canvas(width, height)
    rng = random.Random(seed)
    x = 10
    while x < width - 10:
        h = rng.uniform(0.45, 0.95) * height
        w = h * 0.38
        c.polygon([(x - w / 2, height), (x, height - h), (x + w / 2, height)], colour)
        x += rng.uniform(w * 0.6, w * 1.3)
    return c


def ground_strip(width, height, top_colour, body_colour, seed):
    c = Canvas(width, height)
    rng = random.Random(seed)
    c.rect(0, 10, width, height, body_colour)
    c.rect(0, 4, width, 12, top_colour)
    for x in range(0, width, 3):
        h = rng.randint(2, 9)
        c.line(x + 0.5, 12, x + 0.5 + rng.uniform(-1.5, 1.5), 12 - h, 1.4, shade(top_colour, 1.1))
    return c


def panel(part, size, fill, edge):
    """One ninth of a rounded panel: corners are quarter circles, edges and centre fill the rest."""
    c = Canvas(size, size)
    r = size - 0.5
    corner_centres = {"TL": (size, size), "TR": (0, size), "BL": (size, 0), "BR": (0, 0)}
    if part in corner_centres:
        # The fill and the rim side by side (not one over the other), so the corner's fill is the edges'.
        cx, cy = corner_centres[part]
        c.circle(cx, cy, r - 3, fill)
        c.shape(lambda x, y: r - 3 < math.hypot(x - cx, y - cy) <= r, edge)
    elif part in ("T", "B"):
        c.rect(0, 0, size, size, fill)
        if part == "T":
            c.rect(0, 0, size, 3, edge)
        else:
            c.rect(0, size - 3, size, size, edge)
    elif part in ("L", "R"):
        c.rect(0, 0, size, size, fill)
        if part == "L":
            c.rect(0, 0, 3, size, edge)
        else:
            c.rect(size - 3, 0, size, size, edge)
    else:
        c.rect(0, 0, size, size, fill)
    return c


def crosshair(size):
    c = Canvas(size, size)
    m = size / 2.0
    c.shape(lambda x, y: m - 9 <= math.hypot(x - m, y - m) <= m - 5, (20, 20, 30, 230))
    c.shape(lambda x, y: m - 8 <= math.hypot(x - m, y - m) <= m - 6, (255, 255, 255, 255))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line(m + dx * 4, m + dy * 4, m + dx * (m - 2), m + dy * (m - 2), 3, (20, 20, 30, 230))
        c.line(m + dx * 4, m + dy * 4, m + dx * (m - 3), m + dy * (m - 3), 1.2, (255, 255, 255, 255))
    return c


def sling_base(width, height):
    c = Canvas(width, height)
    c.rounded(width * 0.3, 0, width * 0.7, height, 4, (95, 60, 30))
    c.rounded(width * 0.36, 2, width * 0.64, height - 2, 3, (135, 88, 45))
    c.rounded(0, height - 14, width, height, 5, (80, 80, 90))
    return c


def sling_fork(width, height):
    c = Canvas(width, height)
    c.line(width / 2.0, height, 6, 6, 10, (95, 60, 30))
    c.line(width / 2.0, height, width - 6, 6, 10, (95, 60, 30))
    c.line(width / 2.0, height - 2, 7, 8, 6, (135, 88, 45))
    c.line(width / 2.0, height - 2, width - 7, 8, 6, (135, 88, 45))
    c.line(6, 8, width - 6, 8, 2.5, (60, 30, 30))
    return c


def sun(size, colour):
    c = Canvas(size, size)
    m = size / 2.0
    c.circle(m, m, m - 1, colour[:3] + (90,))
    c.circle(m, m, m * 0.7, colour)
    return c


def pause_icon(size):
    c = Canvas(size, size)
    c.rounded(0, 0, size, size, 8, (30, 40, 60, 180))
    c.rect(size * 0.3, size * 0.25, size * 0.43, size * 0.75, (255, 255, 255))
    c.rect(size * 0.57, size * 0.25, size * 0.7, size * 0.75, (255, 255, 255))
    return c


def sprites():
    rng = random.Random(29)
    out = {}
    for cracked in (False, True):
        suffix = "_CRACKED" if cracked else ""
        out["WOOD_BOX" + suffix] = wooden(40, 40, cracked, rng)
        out["WOOD_PLANK" + suffix] = wooden(160, 20, cracked, rng)
        out["WOOD_PILLAR" + suffix] = wooden(20, 120, cracked, rng)
        out["STONE_BOX" + suffix] = stony(40, 40, cracked, rng)
        out["STONE_PILLAR" + suffix] = stony(20, 80, cracked, rng)
        out["STONE_SLAB" + suffix] = stony(120, 20, cracked, rng)
        out["GLASS_BOX" + suffix] = glassy(40, 40, cracked, rng)
        out["GLASS_PANE" + suffix] = glassy(20, 80, cracked, rng)
    out["WOOD_ROOF"] = roof(80, 40, rng)
    out["BALL"] = ball(28)
    out["CRYSTAL_BODY"] = crystal_body(32)
    out["CRYSTAL_EYE"] = crystal_eye(9)
    out["CRYSTAL_SHINE"] = shine(14)
    out["SLING_BASE"] = sling_base(40, 90)
    out["SLING_FORK"] = sling_fork(60, 50)
    out["TRAIL_WHITE_1"] = dot(10, (255, 255, 255, 230))
    out["TRAIL_WHITE_2"] = dot(8, (255, 255, 255, 200))
    out["TRAIL_WHITE_3"] = dot(6, (255, 255, 255, 170))
    out["KESK_SPECIAL"] = puff(26)
    out["AIM_DOT"] = dot(9, (255, 240, 120, 230))
    for i in range(3):
        out["CHIP_%d" % (i + 1)] = chip(10 - i * 2, 4, shade(WOOD, 0.8 + 0.15 * i), 0.5 * i)
        out["PEBBLE_%d" % (i + 1)] = dot(8 - i * 2, shade(STONE, 0.75 + 0.15 * i))
        out["SHARD_%d" % (i + 1)] = chip(9 - i * 2, 3, (210, 240, 255, 220), 1.1 * i)
    for i in range(4):
        out["SPARKLE_%d" % (i + 1)] = sparkle(24, i / 3.0)
    out["LEAF"] = chip(9, 5, (90, 160, 60), 0.7)
    out["SNOWFLAKE"] = dot(6, (255, 255, 255, 220))
    out["SMOKE"] = puff(30)
    out["STAR_FULL"] = star(72, True)
    out["STAR_EMPTY"] = star(72, False)
    out["POINTER"] = crosshair(44)
    out["PAUSE"] = pause_icon(56)
    out["SUN"] = sun(120, (255, 230, 120, 255))
    out["MOON"] = sun(100, (235, 235, 215, 255))
    # Theme layers: tiles 512 pixels wide whose pivot the assets source puts on the ground line.
    out["CLOUDS"] = clouds(512, 120, 1)
    out["HILLS_FAR"] = hills(512, 220, (120, 175, 110), 2, 2)
    out["HILLS_NEAR"] = hills(512, 130, (80, 150, 70), 3, 3)
    out["GRASS"] = ground_strip(256, 40, (70, 160, 50), (96, 64, 40), 4)
    out["DUNES_FAR"] = hills(512, 180, (222, 184, 120), 5, 1)
    out["DUNES_NEAR"] = hills(512, 110, (205, 160, 95), 6, 2)
    out["SAND"] = ground_strip(256, 40, (225, 190, 120), (180, 140, 90), 7)
    out["MOUNTAINS"] = peaks(512, 300, (60, 66, 100), 8, True)
    out["PINES"] = pines(512, 140, (25, 60, 55), 9)
    out["SNOW"] = ground_strip(256, 40, (235, 240, 250), (70, 80, 100), 10)
    # The nine parts of the menu panel, of a dialog's opaque panel and of a highlighted button.
    for part in ("TL", "T", "TR", "L", "C", "R", "BL", "B", "BR"):
        out["BOX_" + part] = panel(part, 24, (30, 40, 60, 225), (230, 230, 240, 255))
        out["DBOX_" + part] = panel(part, 24, (30, 40, 60, 255), (230, 230, 240, 255))
        out["HBOX_" + part] = panel(part, 24, (230, 150, 40, 240), (255, 250, 230, 255))
    return out


def write_file(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def pack_sheet(source, directory, drawn):
    """Packs the sprites the sheet source names (see the module's text); answers an error text or None."""
    by_file = {name.lower() + ".png": canvas for name, canvas in drawn.items()}
    sheet, padding, width, entries = None, 2, 1024, []
    with open(source, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = "%s:%d: " % (source, number)
            if words[0] == "sheet":
                if len(words) < 3 or words[2] != "pack":
                    return where + "expected: sheet NAME.png pack [padding N] [width W]"
                sheet = words[1]
                options = dict(zip(words[3::2], words[4::2]))
                padding, width = int(options.get("padding", padding)), int(options.get("width", width))
            elif words[0] == "sprite":
                if len(words) < 3 or words[2] not in by_file:
                    return where + "no drawn image for this sprite"
                entries.append((words[1], by_file[words[2]], " ".join(words[3:])))
            else:
                return where + "expected a sheet or sprite line"
    if not sheet:
        return source + ": no sheet line"
    # Shelves, tallest sprites first; each sprite sits in a cell of padding pixels more on every side.
    order = sorted(range(len(entries)), key=lambda i: (-entries[i][1].height, i))
    places, x, y, shelf = {}, 0, 0, 0
    for i in order:
        canvas = entries[i][1]
        cell_w, cell_h = canvas.width + 2 * padding, canvas.height + 2 * padding
        if cell_w > width:
            return "%s: %s is wider than the sheet" % (source, entries[i][0])
        if x + cell_w > width:
            x, y, shelf = 0, y + shelf, 0
        places[i] = (x + padding, y + padding)
        x += cell_w
        shelf = max(shelf, cell_h)
    image = Canvas(width, y + shelf)
    for i, (name, canvas, pivot) in enumerate(entries):
        px, py = places[i]
        for ty in range(-padding, canvas.height + padding):
            sy = min(max(ty, 0), canvas.height - 1)
            row = (py + ty) * image.width
            for tx in range(-padding, canvas.width + padding):
                sx = min(max(tx, 0), canvas.width - 1)
                image.pixels[row + px + tx] = list(canvas.pixels[sy * canvas.width + sx])
    write_file(os.path.join(directory, sheet), image.png())
    base = os.path.splitext(sheet)[0]
    lines = ["# Made by draw_sprites.py from %s: the sprites packed with repeated edges.\n" % os.path.basename(source),
             "sheet %s\n" % sheet]
    for i, (name, canvas, pivot) in enumerate(entries):
        x, y = places[i]
        lines.append("sprite %s %d %d %d %d%s\n" % (name, x, y, canvas.width, canvas.height,
                                                     " " + pivot if pivot else ""))
    write_file(os.path.join(directory, base + ".sheet.assets"), "".join(lines).encode("utf-8"))
    return None


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 1
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    drawn = sprites()
    for name, canvas in sorted(drawn.items()):
        write_file(os.path.join(directory, name.lower() + ".png"), canvas.png())
    if len(sys.argv) == 3:
        error = pack_sheet(sys.argv[2], directory, drawn)
        if error:
            sys.stderr.write("draw_sprites.py: %s\n" % error)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
