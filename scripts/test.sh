#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
# Tests labelled "gl" need an OpenGL context: without a display the whole
# suite runs under Xvfb with Mesa's software renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A layering fault fails before the long build.
python3 scripts/check-layers.py --self-test
python3 scripts/check-layers.py
bash scripts/build.sh asan
if [ -z "${DISPLAY:-}" ] && [ -z "${KRN_IN_XVFB:-}" ]; then
  exec env KRN_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
cd build/asan
export UBSAN_OPTIONS=print_stacktrace=1
# The GL driver keeps allocations for the life of the process: no leak check there.
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)" -LE gl "$@"
# One X server for all: at most four GL processes at once, so window-system connections never pile
# up; each renders on one thread (the software renderer's own threads would only fight them).
gl_jobs=$(nproc)
[ "$gl_jobs" -gt 4 ] && gl_jobs=4
ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 ctest --output-on-failure -j"$gl_jobs" -L gl "$@"
