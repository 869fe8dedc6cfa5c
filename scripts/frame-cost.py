#!/usr/bin/env python3
"""Splits the main thread's CPU samples of a `perf script` dump into the GL
driver, the game and engine, and the rest, and turns them into ms per frame.

Usage: perf script -F tid,event,ip,sym,dso -i perf.data | frame-cost.py PID PERIOD_NS [LABEL]

A sample belongs to the driver when any frame of its call chain is in a GL or
Mesa library (so libc and the kernel working for the driver count as the
driver), or when it stopped in code with no file (llvmpipe's generated
shaders); else to the game when it stopped in the executable; else to the
rest (libc, libstdc++, Box2D, SFML, the kernel...). Frames are the hits of the
probe event whose name ends in "frame".
"""
import collections
import os
import re
import sys

DRIVER = re.compile(r"libGL|libGLX|libGLdispatch|libglapi|libgallium|_dri\.so|libLLVM|libdrm|libEGL|swrast|llvmpipe")
GAME = {"Tarnvale"}


def dso_name(line):
    m = re.search(r"\(([^()]*)\)\s*$", line)
    return os.path.basename(m.group(1)) if m else "[unknown]"


def probed(line):
    # The frame probe's own trap: the measurement's cost, not the game's.
    return "uprobe" in line


def samples(lines):
    head, chain, probe = None, [], False
    for line in lines:
        if not line.strip():
            if head is not None:
                yield head, chain, probe
            head, chain, probe = None, [], False
        elif head is None:
            head = line
        else:
            chain.append(dso_name(line))
            probe = probe or probed(line)
    if head is not None:
        yield head, chain, probe


def main():
    pid, period_ns = sys.argv[1], int(sys.argv[2])
    label = sys.argv[3] if len(sys.argv) > 3 else ""
    counts = collections.Counter()
    others = collections.Counter()
    frames = 0
    probes = 0
    for head, chain, probe in samples(sys.stdin):
        fields = head.split()
        if not fields or fields[0] != pid:
            continue
        event = next((f for f in fields[1:] if f.endswith(":")), "")
        if event.rstrip(":").endswith("frame"):
            frames += 1
            continue
        if probe:
            probes += 1
            continue
        if not chain:
            chain = [dso_name(head)]
        leaf = chain[0]
        if leaf in ("[unknown]", "[anon]") or leaf.startswith("perf-") or any(DRIVER.search(d) for d in chain):
            counts["driver"] += 1
        elif leaf in GAME:
            counts["game"] += 1
        else:
            counts["other"] += 1
            others[leaf] += 1
    if frames == 0:
        sys.exit("no frames counted (is the probe recorded?)")
    ms = lambda n: n * period_ns / 1e6 / frames
    total = sum(counts.values())
    outside = counts["game"] + counts["other"]
    top = ", ".join(f"{d} {ms(n):.2f}" for d, n in others.most_common(4))
    print(f"| {label} | {frames} | {ms(total):.2f} | {ms(counts['driver']):.2f} | {ms(counts['game']):.2f} | "
          f"{ms(counts['other']):.2f} | {ms(outside):.2f} | {top} |")


if __name__ == "__main__":
    main()
