#!/usr/bin/env python3
"""Writes the engine's default textures, the demo level's images and the texture test fixtures.

Every image in the repository that this script names is made here, from
nothing but the pixel values below: run it after changing one of them.
    python3 scripts/make_images.py
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# PNG colour types by channel count: grey, grey + alpha, RGB, RGBA.
COLOUR_TYPE = {1: 0, 2: 4, 3: 2, 4: 6}


def write_png(path, width, height, channels, pixels):
    """pixels: rows top first, each a list of `channels`-tuples of 0..255."""
    assert len(pixels) == height and all(len(row) == width for row in pixels)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, COLOUR_TYPE[channels], 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def default_texture():
    # A magenta and white checkerboard of 8 x 8 cells: what shows where a
    # texture is missing.
    size, cell = 64, 8
    magenta, white = (255, 0, 255, 255), (255, 255, 255, 255)
    return [[magenta if ((x // cell) + (y // cell)) % 2 == 0 else white for x in range(size)] for y in range(size)]


def fixtures(folder):
    # 3 x 2 RGBA with known bytes, among them (200, 100, 50, 128) for premultiplication.
    write_png(os.path.join(folder, "rgba_3x2.png"), 3, 2, 4, [
        [(200, 100, 50, 128), (255, 0, 0, 255), (0, 255, 0, 0)],
        [(0, 0, 255, 255), (10, 20, 30, 40), (255, 255, 255, 255)],
    ])
    # Odd row lengths in bytes for every channel count below 4.
    write_png(os.path.join(folder, "rgb_3x2.png"), 3, 2, 3, [
        [(200, 100, 50), (1, 2, 3), (4, 5, 6)],
        [(7, 8, 9), (10, 11, 12), (13, 14, 15)],
    ])
    write_png(os.path.join(folder, "grey_5x2.png"), 5, 2, 1, [
        [(0,), (50,), (100,), (150,), (200,)],
        [(250,), (1,), (2,), (3,), (4,)],
    ])
    write_png(os.path.join(folder, "greyalpha_3x1.png"), 3, 1, 2, [
        [(10, 255), (20, 128), (30, 0)],
    ])
    # 16 x 8 magenta background with two solid rectangles of equal height
    # side by side: x 2..5 and x 9..13, rows 2..5.
    magenta, red, blue = (255, 0, 255, 255), (255, 0, 0, 255), (0, 0, 255, 255)
    key = [[magenta] * 16 for _ in range(8)]
    for y in range(2, 6):
        for x in range(2, 6):
            key[y][x] = red
        for x in range(9, 14):
            key[y][x] = blue
    write_png(os.path.join(folder, "keycolor_16x8.png"), 16, 8, 4, key)
    write_png(os.path.join(folder, "allkey_4x4.png"), 4, 4, 4, [[magenta] * 4 for _ in range(4)])
    # 8 x 4, a 4 x 2 grid of 2 x 2 cells; cell (c, r) has red 40 c + 10, green 100 r + 5.
    # 24 x 24 nine-slice frame with an 8-pixel border: blue corners, green
    # edges, red centre.
    write_png(os.path.join(folder, "bezel_24x24.png"), 24, 24, 4, nine_slice(24, 8, (0, 0, 255, 255),
                                                                            (0, 255, 0, 255), (255, 0, 0, 255)))
    write_png(os.path.join(folder, "grid_8x4.png"), 8, 4, 3, [
        [(40 * (x // 2) + 10, 100 * (y // 2) + 5, 0) for x in range(8)] for y in range(4)
    ])


def nine_slice(size, border, corner, edge, centre):
    def part(i):
        return 0 if i < border else (2 if i >= size - border else 1)
    colours = {0: corner, 1: edge, 2: corner}
    return [[centre if part(x) == 1 and part(y) == 1 else
             (corner if part(x) != 1 and part(y) != 1 else edge) for x in range(size)] for y in range(size)]


def link_point():
    # 16 x 16: an orange ring with a dark centre on nothing, the editor's
    # marker of a curve's control point.
    clear, ring, dot = (0, 0, 0, 0), (255, 150, 0, 255), (60, 30, 0, 255)
    out = []
    for y in range(16):
        row = []
        for x in range(16):
            d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
            row.append(dot if d < 3 else (ring if d < 7.5 else clear))
        out.append(row)
    return out


def sign():
    # 8 x 8 wooden board for nine-slice frames: a dark rim of 2 pixels with
    # light bolts in the corners, planks inside.
    rim, bolt, plank = (90, 55, 25, 255), (220, 210, 180, 255), (190, 140, 80, 255)
    out = []
    for y in range(8):
        row = []
        for x in range(8):
            if x in (0, 7) and y in (0, 7):
                row.append(bolt)
            elif x < 2 or x >= 6 or y < 2 or y >= 6:
                row.append(rim)
            else:
                row.append(plank)
        out.append(row)
    return out


def grass_blade():
    # 16 x 16: tufts of grass, tips at the top (v 0), roots at the bottom.
    clear, dark, light = (0, 0, 0, 0), (40, 120, 30, 255), (110, 190, 60, 255)
    out = []
    for y in range(16):
        row = []
        for x in range(16):
            tip = [2, 6, 11, 14][min(3, x // 4)]
            blade = (x % 4) in (1, 2) and y >= (16 - tip)
            row.append(light if blade and y < 10 else (dark if blade or y >= 13 else clear))
        out.append(row)
    return out


def soil():
    # 32 x 32 tiling earth: brown with darker pebbles.
    earth, pebble = (120, 85, 50, 255), (80, 60, 40, 255)
    return [[pebble if (x * 7 + y * 13) % 29 < 3 else earth for x in range(32)] for y in range(32)]


def grid_2x2():
    # 32 x 32, four 16 x 16 cells, the frames of a 2 x 2 grid in frame order
    # (row by row from the top): red, green, blue, yellow.
    colours = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 0, 255)]]
    return [[colours[y // 16][x // 16] for x in range(32)] for y in range(32)]


def white():
    return [[(255, 255, 255, 255)] * 4 for _ in range(4)]


def tower():
    # 16 x 48: a stone tower narrowing upwards, with a dark door at its foot.
    clear, stone, dark = (0, 0, 0, 0), (150, 110, 80, 255), (60, 40, 30, 255)
    rows = []
    for y in range(48):
        inset = 4 - (y * 4 // 47)  # 4 pixels in at the top, none at the foot
        row = []
        for x in range(16):
            if x < inset or x >= 16 - inset:
                row.append(clear)
            elif y >= 38 and 6 <= x < 10:
                row.append(dark)
            else:
                row.append(stone)
        rows.append(row)
    return rows


def blades():
    # 128 x 128, a 2 x 2 grid of 64 x 64 frames, each four sails crossed at
    # the frame's centre in its own colour: white, light blue, pale yellow, rose.
    colours = [(240, 240, 235, 255), (170, 210, 250, 255), (250, 235, 150, 255), (245, 170, 185, 255)]
    clear = (0, 0, 0, 0)
    rows = []
    for y in range(128):
        row = []
        for x in range(128):
            frame = (y // 64) * 2 + x // 64
            fx, fy = x % 64, y % 64
            sail = (28 <= fx < 36 and 2 <= fy < 62) or (28 <= fy < 36 and 2 <= fx < 62)
            row.append(colours[frame] if sail else clear)
        rows.append(row)
    return rows


def clouds():
    # 128 x 32, soft white clouds of uneven size on nothing, with clear sky
    # between some of them; tiles seamlessly left to right. Each cloud is a
    # few overlapping puffs, flatter at the bottom.
    import math
    puffs = [(8, 19, 6), (15, 15, 7), (23, 18, 6),
             (44, 20, 4), (50, 17, 5), (56, 20, 4),
             (74, 18, 7), (83, 13, 9), (93, 16, 8), (101, 20, 6),
             (118, 21, 3), (122, 19, 4)]
    rows = []
    for y in range(32):
        row = []
        for x in range(128):
            a = 0.0
            for bx, by, r in puffs:
                for shift in (-128, 0, 128):
                    dy = (y + 0.5 - by) * (1.0 if y + 0.5 < by else 1.8)
                    d = math.hypot(x + 0.5 - bx - shift, dy)
                    a = max(a, 1.0 - d / r)
            a = min(1.0, max(0.0, a * 2.2))
            shade = int(round(235 + 20 * (1.0 - y / 31.0)))
            row.append((shade, shade, 255, int(round(255 * a))))
        rows.append(row)
    return rows


def smoke():
    # 64 x 32, two frames of a soft grey-white puff (left: round, right: lumpy),
    # alpha falling off toward the rim; particles tint and fade them.
    import math
    frames = [[(16, 16, 14)], [(12, 18, 9), (20, 14, 9), (17, 20, 7)]]
    rows = []
    for y in range(32):
        row = []
        for x in range(64):
            cx = x % 32
            a = 0.0
            for bx, by, r in frames[x // 32]:
                d = math.hypot(cx - bx, y - by)
                a = max(a, 1.0 - d / r)
            a = min(1.0, max(0.0, a)) ** 1.5
            shade = int(round(225 + 30 * a))
            row.append((shade, shade, shade, int(round(255 * a))))
        rows.append(row)
    return rows


def crate():
    # 32 x 32: a wooden crate, planks with a dark frame and a diagonal brace.
    wood, dark = (190, 130, 70, 255), (110, 70, 35, 255)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            edge = x < 3 or x > 28 or y < 3 or y > 28
            brace = abs(x - y) < 3
            seam = y % 8 == 0
            row.append(dark if edge or brace or seam else wood)
        rows.append(row)
    return rows


def ball():
    # 32 x 32: a blue ball with a light spot, transparent around it.
    import math
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            if d > 15.5:
                row.append((0, 0, 0, 0))
                continue
            spot = max(0.0, 1.0 - math.hypot(x + 0.5 - 11, y + 0.5 - 11) / 7.0)
            base = (60, 130, 220)
            row.append(tuple(int(round(c + (255 - c) * spot * 0.8)) for c in base) + (255,))
        rows.append(row)
    return rows


def wheel():
    # 32 x 32: a wooden wheel on nothing, a dark rim, six spokes and a hub,
    # so its turning shows; edges smoothed by 4 x 4 samples a pixel.
    import math
    rim, spoke, hub = (110, 70, 35), (160, 110, 60), (70, 45, 25)
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            hits, colour = 0, [0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    dx, dy = x + (sx + 0.5) / 4 - 16, y + (sy + 0.5) / 4 - 16
                    d = math.hypot(dx, dy)
                    c = None
                    if d <= 3.2:
                        c = hub
                    elif 12.5 <= d <= 15.5:
                        c = rim
                    elif d < 12.5:
                        a = math.atan2(dy, dx) % (math.pi / 3)
                        if min(a, math.pi / 3 - a) * d < 1.1:
                            c = spoke
                    if c:
                        hits += 1
                        colour = [colour[i] + c[i] for i in range(3)]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(v / hits)) for v in colour) + (int(round(255 * hits / 16)),))
        rows.append(row)
    return rows


def heart():
    # 32 x 32: a heart in white, for the HUD's lives to tint; a thin darker
    # rim keeps its outline over a backdrop of its own colour. Edges
    # smoothed by 4 x 4 samples a pixel.
    import math

    def inside(px, py):
        # The curve (u^2 + v^2 - 1)^3 = u^2 v^3, v up, 2.3 across.
        u, v = (px - 16) / 13, (16 - py) / 13 + 0.12
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0

    around = [(1.5 * math.cos(k * math.pi / 4), 1.5 * math.sin(k * math.pi / 4)) for k in range(8)]
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            hits = rim = 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    if inside(px, py):
                        hits += 1
                        rim += not all(inside(px + dx, py + dy) for dx, dy in around)
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                grey = int(round(255 - 100 * rim / hits))
                row.append((grey, grey, grey, int(round(255 * hits / 16))))
        rows.append(row)
    return rows


def veil():
    # 4 x 4 white at 60 % opacity: the death's veil, tinted by its sprite,
    # darkens the level and leaves the dying bird to be seen through it.
    return [[(255, 255, 255, 153)] * 4 for _ in range(4)]


def demo_atlas():
    # 32 x 32, the sprites of data/global/atlases/demo.xml, together a
    # pinwheel: one vane in each 16 x 16 cell, red and green in the top row,
    # blue and white below, each a right triangle from the centre, lighter
    # along its fold; the white cell's sprite is trimmed to its 12 x 12 vane.
    # A grey pin in the middle.
    colours = {(0, 0): (225, 60, 55), (0, 1): (70, 180, 80), (1, 0): (60, 110, 215), (1, 1): (245, 245, 240)}
    # (corner on an axis, outer corner) of each vane, clockwise from the top left.
    vanes = {(0, 0): ((4, 16), (4, 4)), (0, 1): ((16, 4), (28, 4)),
             (1, 1): ((28, 16), (28, 28)), (1, 0): ((16, 28), (4, 28))}
    centre = (16.0, 16.0)

    def inside(px, py, a, b):
        def side(p, q):
            return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])
        s1, s2, s3 = side(centre, a), side(a, b), side(b, centre)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            cell = (y // 16, x // 16)
            a, b = vanes[cell]
            hits, light = 0, 0.0
            for sy in range(4):  # 4 x 4 samples a pixel: soft edges
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    if inside(px, py, a, b):
                        hits += 1
                        # Distance from the centre-to-axis edge over the vane's
                        # width: 0 at that edge, 1 at the outer corner's fold.
                        ex, ey = a[0] - centre[0], a[1] - centre[1]
                        length = (ex * ex + ey * ey) ** 0.5
                        light += abs(ex * (py - centre[1]) - ey * (px - centre[0])) / (length * 12.0)
            base = colours[cell]
            if hits == 0:
                rgba = (0, 0, 0, 0)
            else:
                shade = 0.72 + 0.28 * light / hits
                rgba = tuple(min(255, int(round(c * shade + (255 - c) * 0.12 * light / hits))) for c in base)
                rgba += (int(round(255 * hits / 16)),)
            d = ((x + 0.5 - 16) ** 2 + (y + 0.5 - 16) ** 2) ** 0.5
            if d < 2.2:
                rgba = (120, 120, 125, 255)
            row.append(rgba)
        rows.append(row)
    return rows


def storm_cloud():
    # 64 x 32: a dark, heavy cloud of overlapping puffs on nothing, darker
    # toward its flat underside, the edges soft.
    import math
    puffs = [(12, 19, 9), (22, 13, 10), (34, 11, 11), (46, 14, 9), (54, 19, 8), (28, 20, 9), (42, 20, 9)]
    rows = []
    for y in range(32):
        row = []
        for x in range(64):
            a = 0.0
            for bx, by, r in puffs:
                d = math.hypot(x + 0.5 - bx, y + 0.5 - by)
                a = max(a, min(1.0, (r - d) / 3.0))
            a = max(0.0, a) if y < 27 else max(0.0, a) * max(0.0, (31 - y) / 4.0)
            shade = int(round(125 - 55 * (y / 31.0)))
            row.append((shade, shade, int(shade * 1.08), int(round(255 * a))))
        rows.append(row)
    return rows


def pennant():
    # 40 x 12: a red pennant with a yellow stripe, its hoist at the left,
    # tapering to a point on the right; transparent around it, the edges
    # smoothed by 4 x 4 samples a pixel.
    red, stripe = (200, 45, 40), (245, 205, 70)
    rows = []
    for y in range(12):
        row = []
        for x in range(40):
            cover, yellow = 0, 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    half = 6.0 * (1.0 - px / 40.0)  # half height at this column
                    dy = abs(py - 6.0)
                    if dy <= half:
                        cover += 1
                        yellow += dy < 1.2 and px < 33
            if cover == 0:
                row.append((0, 0, 0, 0))
                continue
            t = yellow / cover
            row.append(tuple(int(round(r * (1 - t) + g * t)) for r, g in zip(red, stripe)) + (int(round(255 * cover / 16)),))
        rows.append(row)
    return rows


def noise():
    # 64 x 64 RGBA bytes from a fixed linear congruential sequence: the same
    # random source for the GPU particles on every machine.
    state = 12345
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            texel = []
            for c in range(4):
                state = (1103515245 * state + 12345) % 2147483648
                texel.append((state >> 16) & 255)
            row.append(tuple(texel))
        rows.append(row)
    return rows


def logo_hollowfen():
    # 64 x 64: a hollow ring with a bar through it, white on clear. Its red
    # channel is the density the GPU fluid starts from.
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            dx, dy = x - 31.5, y - 31.5
            r = (dx * dx + dy * dy) ** 0.5
            ring = 16 <= r <= 24
            bar = abs(dy) <= 3 and abs(dx) <= 20
            v = 255 if ring or bar else 0
            row.append((v, v, v, v))
        rows.append(row)
    return rows


# The player's hoopoe: a wing of plain feathers, head and neck, legs and
# feet, each with the two skins the animator swaps it to, "ice" and "gold"
# in front of the name.
HOOPOE_SKINS = {
    "hoopoeWing": (196, 120, 72), "icehoopoeWing": (170, 220, 250), "goldhoopoeWing": (240, 190, 40),
    "hoopoeHead": (228, 140, 100), "icehoopoeHead": (200, 235, 255), "goldhoopoeHead": (250, 210, 90),
    "hoopoeLeg": (70, 60, 64), "icehoopoeLeg": (120, 170, 210), "goldhoopoeLeg": (180, 140, 30),
}


def yard_b():
    # The value editors' yard: green on the left half, blue on the right, so
    # a preview shows which way round it is drawn.
    return [[(0, 200, 0, 255) if x < 4 else (0, 0, 220, 255) for x in range(8)] for y in range(8)]


def sail_striped():
    # Red and white stripes across, two texels each.
    return [[(200, 40, 40, 255) if (y // 2) % 2 == 0 else (245, 245, 245, 255) for x in range(16)] for y in range(16)]


def solid(colour, size=8):
    return [[colour + (255,)] * size for _ in range(size)]

def dark_skin():
    """The editor's skin, 512 x 256: dark frames with an orange accent. Every
    region sits at the rectangle the skin reads it from; the rest is clear."""
    width, height = 512, 256
    img = [[(0, 0, 0, 0)] * width for _ in range(height)]
    accent, accent_dark = (255, 137, 32, 255), (215, 121, 0, 255)

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            img[y][x] = colour

    def fill(x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                put(xx, yy, colour)

    def frame(x, y, w, h, border, inside, band=0, band_colour=None):
        # One-pixel border with clipped corners; an optional band at the top
        # (the window's title) stays within the top margin.
        fill(x, y, w, h, border)
        fill(x + 1, y + 1, w - 2, h - 2, inside)
        if band:
            fill(x + 1, y + 1, w - 2, band - 1, band_colour)
        for cx, cy in ((x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1)):
            put(cx, cy, (0, 0, 0, 0))

    def shape(x, y, w, h, inside, colour):
        # inside(u, v) with u, v in 0..1 over the pixel centres of the cell.
        for yy in range(h):
            for xx in range(w):
                if inside((xx + 0.5) / w, (yy + 0.5) / h):
                    put(x + xx, y + yy, colour)

    def glyph(x, y, size, index, colour):
        # A distinct pictogram for every index: a 3 x 3 pattern of the
        # index's bits inside a thin outline.
        fill(x + 1, y + 1, size - 2, 1, colour)
        fill(x + 1, y + size - 2, size - 2, 1, colour)
        fill(x + 1, y + 1, 1, size - 2, colour)
        fill(x + size - 2, y + 1, 1, size - 2, colour)
        cell = max(1, (size - 4) // 3)
        bits = (index * 37 + 11) % 511 + 1
        for k in range(9):
            if bits >> k & 1:
                fill(x + 2 + (k % 3) * cell, y + 2 + (k // 3) * cell, cell, cell, colour)

    light = (220, 220, 220, 255)

    # Button icons: 13 x 13, x 72 for 0..5, x 85 for 6..15.
    pictograms = {
        1: lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.16 and (u - 0.5) ** 2 + (v - 0.5) ** 2 > 0.06,
        2: lambda u, v: 0.4 < v < 0.6 and 0.15 < u < 0.85,
        3: lambda u, v: 0.15 < u < 0.85 and 0.15 < v < 0.85 and (abs(u - v) < 0.12 or abs(u + v - 1) < 0.12),
        4: lambda u, v: any(abs(v - c) < 0.08 and 0.1 + d < u < 0.7 + d for c, d in ((0.25, 0.2), (0.5, 0.1), (0.75, 0.0))),
        5: lambda u, v: (u - 0.4) ** 2 + (v - 0.5) ** 2 < 0.07 or (0.55 < u < 0.9 and abs(v - 0.5) < 0.08),
        6: lambda u, v: 0.25 < u < 0.8 and abs(v - 0.5) < (0.8 - u) * 0.7,
    }
    for i in range(16):
        x, y = (72, 13 * i) if i < 6 else (85, 13 * (i - 6))
        if i in pictograms:
            shape(x, y, 13, 13, pictograms[i], light)
        else:
            glyph(x, y, 13, i, light)

    # Windows: 20-pixel title band, 8-pixel frame.
    frame(0, 0, 32, 40, (100, 100, 100, 255), (50, 50, 50, 255), 20, accent_dark)
    frame(32, 0, 32, 40, (80, 80, 80, 255), (45, 45, 45, 255), 20, (70, 70, 70, 255))
    # Material test image: a grey checker of 4-pixel cells.
    shape(0, 49, 32, 32, lambda u, v: True, (120, 120, 120, 255))
    shape(0, 49, 32, 32, lambda u, v: (int(u * 8) + int(v * 8)) % 2 == 0, (200, 200, 200, 255))
    # Tabs and the tab title bar.
    frame(0, 97, 24, 24, (110, 110, 110, 255), (80, 80, 80, 255), 3, accent)
    frame(25, 97, 24, 24, (80, 80, 80, 255), (50, 50, 50, 255))
    frame(50, 97, 24, 24, (90, 90, 90, 255), (45, 45, 45, 255))
    frame(58, 105, 8, 8, (70, 70, 70, 255), (35, 35, 35, 255))
    frame(0, 147, 74, 16, (90, 90, 90, 255), (60, 60, 60, 255))
    # Text box, and with focus an orange frame.
    frame(0, 122, 24, 24, (90, 90, 90, 255), (30, 30, 30, 255))
    frame(25, 122, 24, 24, accent, (30, 30, 30, 255))
    # Pop-up pointers in the window's colour.
    shape(64, 122, 24, 13, lambda u, v: abs(u - 0.5) < v * 0.5, (50, 50, 50, 255))
    shape(88, 122, 13, 24, lambda u, v: abs(v - 0.5) < u * 0.5, (50, 50, 50, 255))
    # Check boxes (over button icons 13 and 14).
    for x, on in ((80, False), (92, True)):
        frame(x, 100, 10, 10, (150, 150, 150, 255), (30, 30, 30, 255))
        if on:
            fill(x + 2, 102, 6, 6, accent)
    # Radio buttons.
    for x, on in ((110, False), (127, True)):
        shape(x, 97, 16, 16, lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.22, (150, 150, 150, 255))
        shape(x, 97, 16, 16, lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.15, (30, 30, 30, 255))
        if on:
            shape(x, 97, 16, 16, lambda u, v: (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.05, accent)
    # Tree buttons: a box with a minus (open) or a plus (closed); small ones
    # a triangle down or right.
    for x, open_ in ((159, True), (169, False)):
        frame(x, 99, 11, 11, (150, 150, 150, 255), (40, 40, 40, 255))
        fill(x + 3, 104, 5, 1, light)
        if not open_:
            fill(x + 5, 102, 1, 5, light)
    shape(159, 90, 9, 9, lambda u, v: 0.2 < v < 0.75 and abs(u - 0.5) < (0.75 - v) * 0.8, light)
    shape(169, 90, 9, 9, lambda u, v: 0.2 < u < 0.75 and abs(v - 0.5) < (0.75 - u) * 0.8, light)
    # Marker: a diamond, light so that the draw colour tints it.
    shape(180, 98, 13, 13, lambda u, v: abs(u - 0.5) + abs(v - 0.5) < 0.48, (235, 235, 235, 255))
    # Pills: light, tinted by the row colour.
    frame(136, 0, 24, 16, (170, 170, 170, 255), (200, 200, 200, 255))
    frame(136, 16, 24, 16, (255, 255, 255, 255), (235, 235, 235, 255))
    frame(136, 32, 24, 16, accent, (120, 80, 40, 255))
    # Slider button: a pointer, light.
    shape(176, 128, 9, 8, lambda u, v: v < 0.5 or abs(u - 0.5) < (1 - v), (235, 235, 235, 255))
    # Buttons, plain, hovered, pressed; the open menu item.
    frame(194, 0, 24, 24, (100, 100, 100, 255), (70, 70, 70, 255))
    frame(194, 25, 24, 24, accent, (95, 95, 95, 255))
    frame(194, 50, 24, 24, accent_dark, (40, 40, 40, 255))
    frame(219, 50, 24, 24, accent, accent_dark)
    # Menus: the strip, the one with a darker icon column, the plain one.
    frame(194, 75, 62, 21, (70, 70, 70, 255), (45, 45, 45, 255))
    frame(194, 97, 62, 32, (90, 90, 90, 255), (55, 55, 55, 255))
    fill(195, 98, 23, 30, (42, 42, 42, 255))
    frame(194, 130, 62, 32, (90, 90, 90, 255), (55, 55, 55, 255))
    # Shadow: black, fading out over the 8-pixel margin.
    for yy in range(32):
        for xx in range(32):
            edge = min(xx, yy, 31 - xx, 31 - yy)
            put(223 + xx, yy, (0, 0, 0, 255 if edge >= 8 else 16 * (edge + 1) + 100 * edge // 8))
    # Scroll thumb.
    frame(203, 187, 10, 10, (140, 140, 140, 255), (170, 170, 170, 255))
    # Navigation arrow (over button icon 0): a triangle to the right, light.
    shape(72, 0, 11, 11, lambda u, v: 0.2 < u < 0.85 and abs(v - 0.5) < (0.85 - u) * 0.75, (235, 235, 235, 255))
    # Image check boxes: 8 x 8 at y 200, plain at 80 + 16 i, checked at 88 + 16 i.
    for i in range(16):
        glyph(80 + 16 * i, 200, 8, i, (200, 200, 200, 255))
        glyph(88 + 16 * i, 200, 8, i, accent)
    # Menu icons: 16 x 16 at y 232 across the whole width.
    for i in range(32):
        glyph(32 * i if i < 16 else 32 * (i - 16) + 16, 232, 16, i + 16, light)
    # Colour-picker overlay, last: it wins over the image check boxes it
    # covers. Over a pure hue it shades to saturation s (0 at the left) and
    # value v (1 at the top): alpha 1 - s v, grey v (1 - s) / (1 - s v).
    for yy in range(64):
        for xx in range(64):
            s, v = xx / 63, 1 - yy / 63
            alpha = 1 - s * v
            grey = v * (1 - s) / alpha if alpha > 0 else 0
            put(128 + xx, 162 + yy, (round(grey * 255), round(grey * 255), round(grey * 255), round(alpha * 255)))
    return img


if __name__ == "__main__":
    write_png(os.path.join(ROOT, "data", "global", "textures", "default.png"), 64, 64, 4, default_texture())
    write_png(os.path.join(ROOT, "data", "global", "textures", "grid2x2.png"), 32, 32, 4, grid_2x2())
    write_png(os.path.join(ROOT, "data", "global", "textures", "white.png"), 4, 4, 4, white())
    write_png(os.path.join(ROOT, "data", "global", "textures", "noise.png"), 64, 64, 4, noise())
    write_png(os.path.join(ROOT, "data", "global", "textures", "logoHollowfen.png"), 64, 64, 4, logo_hollowfen())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "atlases", "demo.png"), 32, 32, 4, demo_atlas())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "tower.png"), 16, 48, 4, tower())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "blades.png"), 128, 128, 4, blades())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "clouds.png"), 128, 32, 4, clouds())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "crate.png"), 32, 32, 4, crate())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "smoke.png"), 64, 32, 4, smoke())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "ball.png"), 32, 32, 4, ball())
    write_png(os.path.join(ROOT, "data", "global", "textures", "linkPoint.png"), 16, 16, 4, link_point())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "sign.png"), 8, 8, 4, sign())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "grassBlade.png"), 16, 16, 4, grass_blade())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "soil.png"), 32, 32, 4, soil())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "stormCloud.png"), 64, 32, 4, storm_cloud())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "pennant.png"), 40, 12, 4, pennant())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "wheel.png"), 32, 32, 4, wheel())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "heart.png"), 32, 32, 4, heart())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "veil.png"), 4, 4, 4, veil())
    write_png(os.path.join(ROOT, "data", "global", "textures", "editor", "DarkSkin2.png"), 512, 256, 4, dark_skin())
    for name, colour in HOOPOE_SKINS.items():
        write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", name + ".png"), 8, 8, 4, solid(colour))
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "yardA.png"), 8, 8, 4, solid((220, 40, 40)))
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "yardB.png"), 8, 8, 4, yard_b())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "sailLinen.png"), 16, 16, 4, solid((235, 225, 200), 16))
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "sailStriped.png"), 16, 16, 4, sail_striped())
    fixtures(os.path.join(ROOT, "tests", "graphics", "fixtures"))
    # A 4 x 2 noise for the baking tests: every texel (128, 64, 32, 0) but
    # the last, (0, 0, 0, 255).
    write_png(os.path.join(ROOT, "tests", "components", "particlesystems", "fixtures", "noise4x2.png"), 4, 2, 4,
              [[(128, 64, 32, 0)] * 4, [(128, 64, 32, 0)] * 3 + [(0, 0, 0, 255)]])
