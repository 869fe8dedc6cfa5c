#!/usr/bin/env bash
# Measures how fast the release game starts: the dynamic loader's share (from
# glibc's own statistics) and the wall time from exec until the log says the
# title level loads, as the median of five starts under Xvfb.
# Usage: scripts/startup-cost.sh [path to the Tarnvale executable]
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/release/bin/Tarnvale}
[ -x "$game" ] || { echo "no executable at $game (bash scripts/build.sh release Tarnvale)" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ] && [ -z "${KRN_IN_XVFB:-}" ]; then
  exec env KRN_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/share
log=$XDG_DATA_HOME/Tarnvale/Korrin.log
now() { date +%s%N; }
times=()
for run in 1 2 3 4 5; do
  rm -rf "$XDG_DATA_HOME"
  start=$(now)
  if [ "$run" = 1 ]; then
    LD_DEBUG=statistics LD_DEBUG_OUTPUT=$home/ld "$game" >/dev/null 2>&1 &
  else
    "$game" >/dev/null 2>&1 &
  fi
  pid=$!
  until grep -qs "Loading level GameLevel.sp_startscreen" "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "the game stopped before loading the title" >&2; exit 1; }
    sleep 0.01
  done
  times+=($(( ($(now) - start) / 1000000 )))
  kill -TERM "$pid"; wait "$pid" || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "exec to level load: ${median} ms (median of: ${times[*]})"
grep -h "total startup time in dynamic loader\|time needed for relocation\|relative relocations" "$home"/ld.* \
  | sed 's/^ *[0-9]*: *//'
