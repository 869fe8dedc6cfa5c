#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it with the
# bundled demo data (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release Tarnvale
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/release/bin/Tarnvale "$@"
fi
exec build/release/bin/Tarnvale "$@"
