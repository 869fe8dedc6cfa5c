#!/usr/bin/env python3
"""Writes the demo level's wind: data/Tarnvale/forcegrids/demo.bfg.

A force file has no header: one pair of little-endian 32-bit floats (x, y)
per cell, row by row from the lowest row's leftmost cell. The demo's grid is
laid over camera1's world frame (-30, -17, 60 x 34, in cells of 2: 30 x 17,
as its "forcegrid" element says). Run it after changing the wind below:
    python3 scripts/make_forcegrids.py
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

COLUMNS, ROWS, CELL = 30, 17, 2.0
LEFT, BOTTOM = -30.0, -17.0


def wind(x, y):
    """The static force at a world point."""
    fx, fy = 0.0, 0.0
    # A westerly breeze aloft, stronger with height.
    if y > 4.0:
        fx -= 6.0 * min(1.0, (y - 4.0) / 8.0)
    # An updraft over the pinwheels at the centre, fading sideways.
    fy += 12.0 * math.exp(-((x / 4.0) ** 2)) * (1.0 if -10.0 < y < 12.0 else 0.0)
    # A swirl around the hanging lamp.
    dx, dy = x + 8.0, y - 8.0
    r = math.hypot(dx, dy)
    if 0.5 < r < 6.0:
        s = 4.0 * (1.0 - r / 6.0)
        fx += -dy / r * s
        fy += dx / r * s
    return fx, fy


def main():
    data = bytearray()
    for row in range(ROWS):
        for column in range(COLUMNS):
            # Cell (0, 0) is centred on the frame's lower-left corner.
            data += struct.pack("<ff", *wind(LEFT + column * CELL, BOTTOM + row * CELL))
    path = os.path.join(ROOT, "data", "Tarnvale", "forcegrids", "demo.bfg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes(data))
    print(f"{path}: {COLUMNS} x {ROWS} cells, {len(data)} bytes")


if __name__ == "__main__":
    main()
