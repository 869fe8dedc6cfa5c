#!/usr/bin/env bash
# Rasterises the engine's bitmap fonts from DejaVu Sans (fonts-dejavu-core)
# with tools/makefont.cpp. Run after changing a size or the tool:
#     bash scripts/make_fonts.sh
# SFML rasterises through OpenGL: without a display this runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${KRN_IN_XVFB:-}" ]; then
  exec env KRN_IN_XVFB=1 xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$@"
fi
bash scripts/build.sh release makefont
tool=build/release/bin/makefont
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p data/global/fonts/editor data/global/textures/fonts
# The default font: requested with its texture by data/global/levels/resources.xml.
"$tool" "$ttf" 24 data/global/fonts/default.fnt data/global/textures/fonts/default.png
# The editor's font, loaded at start-up by the font and texture managers.
"$tool" "$ttf" 13 data/global/fonts/editor/editor.fnt data/global/fonts/editor/editor.png
