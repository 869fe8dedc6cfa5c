#!/usr/bin/env bash
# What a frame of each themed level costs the release game's main thread, in
# and outside the GL driver: the game starts in the level through a progress
# file (as a restart goes on where the player left), idles in it while perf
# samples the main thread's CPU time with call chains and a probe counts the
# frames (KRN::RenderManager::draw), and scripts/frame-cost.py splits the
# samples into the driver, the game and the rest. Needs root (perf probe) and
# perf; prints a Markdown table row per level.
# Usage: scripts/frame-cost.sh [seconds per level] [level...]
# Environment: GAME (default build/release/bin/Tarnvale), PERIOD_US (default 500), KEEP (a
# prefix: each level's perf data is kept as KEEP.<level>.data).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}; shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(meadow pond forest cliffs hazards wind ruins ice chase)
game=$(realpath "${GAME:-build/release/bin/Tarnvale}")
period_ns=$(( ${PERIOD_US:-500} * 1000 ))
[ -x "$game" ] || { echo "no executable at $game (bash scripts/build.sh release Tarnvale)" >&2; exit 2; }
if [ -z "${KRN_IN_XVFB:-}" ]; then
  exec env KRN_IN_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    bash "$0" "$seconds" "${levels[@]}"
fi
work=$(mktemp -d)
# By symbol: perf reads a bare address as a file offset, which is not the
# symbol's address once the text segment is placed apart from its offset.
nm "$game" | awk '$3 == "_ZN3KRN13RenderManager4drawEv" { found = 1 } END { exit !found }' || { echo "no KRN::RenderManager::draw in $game" >&2; exit 2; }
perf probe -q -x "$game" -d 'probe_Tarnvale:frame' 2>/dev/null || true
perf probe -q -x "$game" --no-demangle -a "frame=_ZN3KRN13RenderManager4drawEv"
pid=
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  perf probe -q -d 'probe_Tarnvale:frame' || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "| level | frames | main thread ms/frame | GL driver | game and engine | libc and other | outside the driver | most of the other |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | --- |"
for level in "${levels[@]}"; do
  desc=data/Tarnvale/levels/$level.desc.xml
  kind=$(sed -n 's/.*<kind value="\([^"]*\)".*/\1/p' "$desc")
  [ -n "$kind" ] || { echo "no kind in $desc" >&2; exit 2; }
  home=$work/$level
  sync=$home/share/Tarnvale/sync/master
  mkdir -p "$sync"
  echo "<root lastLevelName=\"$level\" lastLevelKind=\"$kind\" reachedLevels=\"$level\" />" >"$sync/user.progress.xml"
  log=$home/share/Tarnvale/Korrin.log
  HOME=$home XDG_DATA_HOME=$home/share "$game" >/dev/null 2>&1 &
  pid=$!
  until grep -qs "Loading took" "$log" && grep -qs "Loading level $kind.$level " "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "the game stopped before loading $level" >&2; exit 1; }
    sleep 0.1
  done
  # The first frames build caches and compile shaders.
  sleep 2
  perf record -q -o "$work/$level.data" -t "$pid" -e "cpu-clock/period=$period_ns/" --call-graph dwarf,8192 \
    -e 'probe_Tarnvale:frame/call-graph=no/' -- sleep "$seconds" >/dev/null 2>&1
  main=$pid
  kill -TERM "$pid"; wait "$pid" || true
  pid=
  perf script --no-inline -i "$work/$level.data" -F tid,event,ip,sym,dso 2>/dev/null |
    python3 scripts/frame-cost.py "$main" "$period_ns" "$level"
  [ -z "${KEEP:-}" ] || cp "$work/$level.data" "$KEEP.$level.data"
  rm -f "$work/$level.data"
done
