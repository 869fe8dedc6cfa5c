#!/usr/bin/env python3
"""Writes the levels' wind: data/Tarnvale/forcegrids/<level>.bfg.

A force file has no header: one pair of little-endian 32-bit floats (x, y)
per cell, row by row from the lowest row's leftmost cell. A level's grid is
laid over camera1's world frame in cells of 2 (the workshop's -30, -17,
60 x 34: 30 x 17 cells, as its "forcegrid" element says). Run it after
changing a wind or a frame below:
    python3 scripts/make_forcegrids.py
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

CELL = 2.0


def workshop_wind(x, y):
    """The workshop's static force at a world point."""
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


def meadow_wind(x, y):
    """A breeze over the meadow: westerly aloft, a thermal under the cloud bank."""
    fx, fy = 0.0, 0.0
    if y > 4.0:
        fx -= 4.0 * min(1.0, (y - 4.0) / 10.0)
    fy += 6.0 * math.exp(-(((x - 14.0) / 5.0) ** 2)) * (1.0 if -10.0 < y < 18.0 else 0.0)
    return fx, fy


def pond_wind(x, y):
    """A light easterly over the water, calm near the surface."""
    fx = 2.0 * min(1.0, max(0.0, (y + 8.0) / 12.0))
    return fx, 0.0


def forest_wind(x, y):
    """A breeze from the west over the crowns, calm between the trees."""
    return 3.0 * min(1.0, max(0.0, (y - 2.0) / 6.0)), 0.0


def cliffs_wind(x, y):
    """Updrafts over the crags, a westerly aloft."""
    fx = -4.0 * min(1.0, max(0.0, (y - 4.0) / 8.0))
    fy = 0.0
    if -12.0 < y < 10.0:
        for crag in (295.0, 345.0, 395.0, 447.5, 497.0, 547.5):
            fy += 8.0 * math.exp(-(((x - crag) / 3.0) ** 2))
    return fx, fy


def hazards_wind(x, y):
    """Gusts swirling round the storm column, down-draughts under the
    fire yard's storm."""
    fx, fy = 0.0, 0.0
    dx, dy = x - 60.0, y - 2.0
    r = math.hypot(dx, dy)
    if 1.0 < r < 14.0:
        s = 5.0 * (1.0 - r / 14.0)
        fx += -dy / r * s
        fy += dx / r * s
    fy -= 6.0 * math.exp(-(((x - 24.5) / 3.0) ** 2)) * (1.0 if y > -12.0 else 0.0)
    return fx, fy


def wind_yard_wind(x, y):
    """The wind yard's painted wind: east at (3, 0) over its strip, below
    y 6; None elsewhere."""
    if 30.0 <= x <= 90.0 and y < 6.0:
        return 3.0, 0.0
    return None


def yard_wind_wind(x, y):
    """The wind yard's level: the yard's wind, calm around it."""
    return wind_yard_wind(x, y) or (0.0, 0.0)


def wind_wind(x, y):
    """The wind level: the wind yard's wind, a light westerly elsewhere
    and a thermal rising at x 132."""
    yard = wind_yard_wind(x, y)
    if yard:
        return yard
    fy = 6.0 * math.exp(-(((x - 132.0) / 4.0) ** 2)) * (1.0 if -12.0 < y < 20.0 else 0.0)
    return 1.5, fy


def ruins_wind(x, y):
    """A warm evening breeze from the east aloft, an updraft off the
    sun-warmed pavement of the ruins."""
    fx = -3.0 * min(1.0, max(0.0, (y + 4.0) / 10.0))
    fy = 4.0 * math.exp(-(((x - 16.0) / 8.0) ** 2)) * (1.0 if -12.0 < y < 6.0 else 0.0)
    return fx, fy


def chase_wind(x, y):
    """A tail wind along the chase, stronger aloft."""
    return 1.0 + 1.5 * min(1.0, max(0.0, (y + 10.0) / 30.0)), 0.0


def ice_wind(x, y):
    """A cold north-westerly falling onto the ice: east and a little down
    aloft, calm near the ice."""
    gust = min(1.0, max(0.0, (y + 8.0) / 12.0))
    return 3.5 * gust, -1.0 * gust


def calm(x, y):
    """No wind: the editor's painting yard starts from still air."""
    return 0.0, 0.0


# Per level: its wind and camera1's world frame (left, bottom, width, height).
LEVELS = {
    "workshop": (workshop_wind, (-30.0, -17.0, 60.0, 34.0)),
    "meadow": (meadow_wind, (-30.0, -17.0, 60.0, 50.0)),
    "pond": (pond_wind, (-96.0, -27.0, 128.0, 50.0)),
    "forest": (forest_wind, (-62.0, -22.0, 178.0, 40.0)),
    "cliffs": (cliffs_wind, (244.0, -22.0, 356.0, 44.0)),
    "hazards": (hazards_wind, (-14.0, -23.0, 264.0, 99.0)),
    "wind": (wind_wind, (-14.0, -23.0, 200.0, 63.0)),
    "yard_windYard": (yard_wind_wind, (30.0, -17.0, 60.0, 40.0)),
    "yard_windPaintYard": (calm, (-20.0, -20.0, 40.0, 40.0)),
    "ruins": (ruins_wind, (-20.0, -23.0, 100.0, 50.0)),
    "chase": (chase_wind, (-20.0, -23.0, 170.0, 50.0)),
    "ice": (ice_wind, (-20.0, -23.0, 76.0, 50.0)),
}


def main():
    for level, (wind, (left, bottom, width, height)) in LEVELS.items():
        columns, rows = int(width / CELL), int(height / CELL)
        data = bytearray()
        for row in range(rows):
            for column in range(columns):
                # Cell (0, 0) is centred on the frame's lower-left corner.
                data += struct.pack("<ff", *wind(left + column * CELL, bottom + row * CELL))
        path = os.path.join(ROOT, "data", "Tarnvale", "forcegrids", level + ".bfg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(bytes(data))
        print(f"{path}: {columns} x {rows} cells, {len(data)} bytes")


if __name__ == "__main__":
    main()
