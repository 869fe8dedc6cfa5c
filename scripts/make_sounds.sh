#!/usr/bin/env bash
# Synthesises the engine's default sound and the demo's sounds with
# tools/makesounds.cpp (WAV and OGG through SFML), and the FLAC seeds of the
# sound decoder's fuzzers. Run after changing the tool:
#     bash scripts/make_sounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release makesounds
mkdir -p data/global/sounds data/Tarnvale/sounds fuzz/seeds/sound
build/release/bin/makesounds data/global/sounds data/Tarnvale/sounds fuzz/seeds/sound
