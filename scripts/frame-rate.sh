#!/usr/bin/env bash
# Frame rates of release games compared level by level: in each round every
# game runs once in the level (the order reversed every other round), pinned
# to the same cores, under Xvfb with Mesa's software GL, started in the level
# through a progress file in a scratch HOME and left idle there. A probe on
# KRN::RenderManager::draw counts the frames and perf the CPU time of the
# whole process (the main thread and llvmpipe's rasteriser threads). Then
# one more run per game and level reads Mesa's HUD counters (GALLIUM_HUD),
# which do not vary from run to run: fragments shaded (4x4 blocks an edge or
# a face touches, whole) and written per frame, and triangles after clipping.
# Started so under Xvfb, the game shows its pause menu over the level (as
# frame-cost.sh measures it); -k presses keys once the level is loaded
# (xdotool key names: -k Escape resumes play). Needs root (perf probe)
# and perf. Prints a row per run and a Markdown table of medians, each game's
# figures beside the first game's and their ratio.
# Usage: scripts/frame-rate.sh [-r rounds] [-s seconds] [-c cores] [-k keys] -l level[,level...] GAME...
# GAME: a release executable (its data is the data folder beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5 seconds=10 cores=4-7 levels= keys=
while getopts r:s:c:k:l: opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    k) keys=$OPTARG ;;
    s) seconds=$OPTARG ;;
    c) cores=$OPTARG ;;
    l) levels=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$levels" ] && [ $# -gt 0 ] ||
  { echo "usage: $0 [-r rounds] [-s seconds] [-c cores] [-k keys] -l level[,level...] GAME..." >&2; exit 2; }
games=()
for g in "$@"; do
  game=$(realpath "$g")
  [ -x "$game" ] || { echo "no executable at $g" >&2; exit 2; }
  nm "$game" | awk '$3 == "_ZN3KRN13RenderManager4drawEv" { found = 1 } END { exit !found }' ||
    { echo "no KRN::RenderManager::draw in $game" >&2; exit 2; }
  games+=("$game")
done
IFS=, read -r -a levels <<<"$levels"
if [ -z "${KRN_IN_XVFB:-}" ]; then
  exec env KRN_IN_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 taskset -c "$cores" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" -r "$rounds" -s "$seconds" -c "$cores" \
    -k "$keys" -l "$(IFS=,; echo "${levels[*]}")" "${games[@]}"
fi
work=$(mktemp -d)
probes=()
pid=
cleanup() {
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  for p in "${probes[@]}"; do perf probe -q -d "probe_Tarnvale:$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# One probe per executable, named by its place in the list.
for i in "${!games[@]}"; do
  perf probe -q -d "probe_Tarnvale:rate$i" 2>/dev/null || true
  perf probe -q -x "${games[$i]}" --no-demangle -a "rate$i=_ZN3KRN13RenderManager4drawEv"
  probes+=("rate$i")
done

# Starts game $1 in level $2 with a fresh HOME, presses the keys and waits
# until it drew the level for two seconds (the first frames build caches and
# compile shaders).
start() {
  local game=$1 level=$2 kind home
  kind=$(sed -n 's/.*<kind value="\([^"]*\)".*/\1/p' "$(dirname "$game")/data/Tarnvale/levels/$level.desc.xml")
  [ -n "$kind" ] || { echo "no kind for $level beside $game" >&2; exit 2; }
  home=$(mktemp -d "$work/home.XXXX")
  mkdir -p "$home/share/Tarnvale/sync/master"
  echo "<root lastLevelName=\"$level\" lastLevelKind=\"$kind\" reachedLevels=\"$level\" />" \
    >"$home/share/Tarnvale/sync/master/user.progress.xml"
  HOME=$home XDG_DATA_HOME=$home/share "$game" >/dev/null 2>&1 &
  pid=$!
  local log=$home/share/Tarnvale/Korrin.log
  until grep -qs "Loading took" "$log" && grep -qs "Loading level $kind.$level " "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "the game stopped before loading $level" >&2; exit 1; }
    sleep 0.1
  done
  local key
  for key in $keys; do
    sleep 0.5
    xdotool key "$key"
  done
  sleep 2
}
stop() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

rows=$work/rows
: >"$rows"
echo "| level | round | game | frames/s | CPU ms/frame |"
echo "| --- | ---: | ---: | ---: | ---: |"
for level in "${levels[@]}"; do
  for r in $(seq 1 "$rounds"); do
    order=("${!games[@]}")
    if ((r % 2 == 0)); then
      order=()
      for ((i = ${#games[@]} - 1; i >= 0; i--)); do order+=("$i"); done
    fi
    for i in "${order[@]}"; do
      start "${games[$i]}" "$level"
      perf stat -x, -e "probe_Tarnvale:rate$i" -e task-clock -p "$pid" -o "$work/stat" -- sleep "$seconds" \
        >/dev/null 2>&1 || true
      stop
      awk -F, -v l="$level" -v r="$r" -v g="$i" -v s="$seconds" -v rows="$rows" '
        /probe_Tarnvale/ { f = $1 } /task-clock/ { c = $1 }
        END { if (f > 0) { printf "| %s | %d | %d | %.1f | %.1f |\n", l, r, g, f / s, c / f
                            printf "%s %d %.3f %.3f\n", l, g, f / s, c / f >> rows } }' "$work/stat"
    done
  done
  for i in "${!games[@]}"; do
    hud=$work/hud.$i
    rm -rf "$hud"
    mkdir -p "$hud"
    GALLIUM_HUD_DUMP_DIR=$hud GALLIUM_HUD_PERIOD=1 \
      GALLIUM_HUD="ps-invocations,samples-passed,clipper-primitives-generated" start "${games[$i]}" "$level"
    sleep 2
    stop
    printf "%s %d counters %s %s %s\n" "$level" "$i" "$(tail -1 "$hud/ps_invocations" | awk '{print $NF}')" \
      "$(tail -1 "$hud/samples_passed" | awk '{print $NF}')" \
      "$(tail -1 "$hud/clipper_primitives_generated" | awk '{print $NF}')" >>"$rows"
  done
done

echo
for i in "${!games[@]}"; do echo "game $i: ${games[$i]}"; done
echo
python3 - "$rows" "${#games[@]}" <<'EOF'
import statistics, sys
rows, n = sys.argv[1], int(sys.argv[2])
fps, cpu, counters, levels = {}, {}, {}, []
for line in open(rows):
    f = line.split()
    level, game = f[0], int(f[1])
    if level not in levels:
        levels.append(level)
    if f[2] == "counters":
        counters[level, game] = [int(float(x)) for x in f[3:6]]
    else:
        fps.setdefault((level, game), []).append(float(f[2]))
        cpu.setdefault((level, game), []).append(float(f[3]))
def cell(table, level, game, form):
    return form % statistics.median(table[level, game]) if (level, game) in table else "-"
def ratio(table, level, game):
    if (level, 0) not in table or (level, game) not in table:
        return "-"
    return "%.3f" % (statistics.median(table[level, game]) / statistics.median(table[level, 0]))
print("| level | game | runs | median frames/s | ratio to game 0 | median CPU ms/frame | ratio to game 0 |"
      " fragments shaded/frame | fragments written/frame | triangles/frame |")
print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
for level in levels:
    for g in range(n):
        c = counters.get((level, g), ["-"] * 3)
        print("| %s | %d | %d | %s | %s | %s | %s | %s | %s | %s |" % (
            level, g, len(fps.get((level, g), [])), cell(fps, level, g, "%.1f"), ratio(fps, level, g),
            cell(cpu, level, g, "%.1f"), ratio(cpu, level, g), *c))
EOF
