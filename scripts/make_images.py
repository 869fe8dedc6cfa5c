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
    # 64 x 32, soft white clouds on nothing; tiles seamlessly left to right.
    import math
    blobs = [(10, 16, 9), (24, 13, 8), (42, 19, 10), (56, 15, 7)]
    rows = []
    for y in range(32):
        row = []
        for x in range(64):
            a = 0.0
            for bx, by, r in blobs:
                for shift in (-64, 0, 64):
                    d = math.hypot(x - bx - shift, (y - by) * 1.6)
                    a = max(a, 1.0 - d / r)
            row.append((255, 255, 255, int(round(255 * min(1.0, max(0.0, a * 1.5))))))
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


def demo_atlas():
    # Four 16 x 16 squares: red, green (top row), blue, white (bottom row),
    # the sprites of data/global/atlases/demo.xml.
    colours = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 255, 255)]]
    return [[colours[y // 16][x // 16] for x in range(32)] for y in range(32)]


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


if __name__ == "__main__":
    write_png(os.path.join(ROOT, "data", "global", "textures", "default.png"), 64, 64, 4, default_texture())
    write_png(os.path.join(ROOT, "data", "global", "textures", "grid2x2.png"), 32, 32, 4, grid_2x2())
    write_png(os.path.join(ROOT, "data", "global", "textures", "white.png"), 4, 4, 4, white())
    write_png(os.path.join(ROOT, "data", "global", "textures", "noise.png"), 64, 64, 4, noise())
    write_png(os.path.join(ROOT, "data", "global", "textures", "logoHollowfen.png"), 64, 64, 4, logo_hollowfen())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "atlases", "demo.png"), 32, 32, 4, demo_atlas())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "tower.png"), 16, 48, 4, tower())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "blades.png"), 128, 128, 4, blades())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "clouds.png"), 64, 32, 4, clouds())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "crate.png"), 32, 32, 4, crate())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "smoke.png"), 64, 32, 4, smoke())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "ball.png"), 32, 32, 4, ball())
    write_png(os.path.join(ROOT, "data", "global", "textures", "linkPoint.png"), 16, 16, 4, link_point())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "sign.png"), 8, 8, 4, sign())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "grassBlade.png"), 16, 16, 4, grass_blade())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "soil.png"), 32, 32, 4, soil())
    fixtures(os.path.join(ROOT, "tests", "graphics", "fixtures"))
    # A 4 x 2 noise for the baking tests: every texel (128, 64, 32, 0) but
    # the last, (0, 0, 0, 255).
    write_png(os.path.join(ROOT, "tests", "components", "particlesystems", "fixtures", "noise4x2.png"), 4, 2, 4,
              [[(128, 64, 32, 0)] * 4, [(128, 64, 32, 0)] * 3 + [(0, 0, 0, 255)]])
