#!/usr/bin/env python3
"""Writes the engine's default texture, the demo atlas image and the texture test fixtures.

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
    write_png(os.path.join(folder, "grid_8x4.png"), 8, 4, 3, [
        [(40 * (x // 2) + 10, 100 * (y // 2) + 5, 0) for x in range(8)] for y in range(4)
    ])


def demo_atlas():
    # Four 16 x 16 squares: red, green (top row), blue, white (bottom row),
    # the sprites of data/global/atlases/demo.xml.
    colours = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 255, 255)]]
    return [[colours[y // 16][x // 16] for x in range(32)] for y in range(32)]


if __name__ == "__main__":
    write_png(os.path.join(ROOT, "data", "global", "textures", "default.png"), 64, 64, 4, default_texture())
    write_png(os.path.join(ROOT, "data", "Tarnvale", "textures", "atlases", "demo.png"), 32, 32, 4, demo_atlas())
    fixtures(os.path.join(ROOT, "tests", "graphics", "fixtures"))
