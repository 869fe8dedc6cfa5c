#!/usr/bin/env bash
# Measures what a CI run costs: a cold sanitizer build and the whole test run
# on a given number of cores (default two, as on the smallest CI machine), the
# number of test processes and the CPU time one trivial test process takes.
# Usage: [CPUS=list] scripts/ci-cost.sh [cores] [git revision]
# It clones the revision (default HEAD) into a scratch folder and builds there
# without ccache, so the figures are those of a cold cache.
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${1:-2}
rev=${2:-HEAD}
repo=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/ci-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash scripts/install-deps.sh >/dev/null
git clone -q "$repo" "$work/src"
git -C "$work/src" checkout -q "$rev"
# Pin to the last N cores of the machine, or to CPUS (e.g. CPUS=4-5), to run two revisions side by
# side on one machine at one time.
last=$(( $(nproc) - 1 ))
cpus="${CPUS:-$(( last - cores + 1 ))-$last}"
pin=(taskset -c "$cpus")
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
# CPU seconds (user + system) of a step and all it waited for: unlike the wall time, it
# depends less on what else the machine runs (contention still inflates it some).
cputime=(/usr/bin/time -f "%U %S" -o)
cpus_of() { tail -1 "$1" | awk '{ printf "%.0f", $1 + $2 }'; }

cd "$work/src"
t0=$(now)
CCACHE_DISABLE=1 "${cputime[@]}" "$work/build.cpu" "${pin[@]}" bash scripts/build.sh asan -j"$cores" >"$work/build.log" 2>&1 \
  || { tail -50 "$work/build.log"; exit 1; }
t1=$(now)
cd build/asan
processes=$(ctest -N | awk '/Total Tests:/ { print $3 }')
export UBSAN_OPTIONS=print_stacktrace=1
xvfb=()
[ -z "${DISPLAY:-}" ] && xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
t2=$(now)
ASAN_OPTIONS=detect_leaks=1 "${cputime[@]}" "$work/unit.cpu" "${pin[@]}" ctest -j"$cores" -LE gl >"$work/unit.log" 2>&1 \
  || { grep -E "Failed|\*\*\*" "$work/unit.log" | tail -30; }
t3=$(now)
gl_jobs=$cores
[ "$gl_jobs" -gt 4 ] && gl_jobs=4
ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 "${cputime[@]}" "$work/gl.cpu" "${pin[@]}" "${xvfb[@]}" ctest -j"$gl_jobs" -L gl >"$work/gl.log" 2>&1 \
  || { grep -E "Failed|\*\*\*" "$work/gl.log" | tail -30; }
t4=$(now)
# One process that runs one pure-math test: its whole cost is start-up.
trivial=$( { /usr/bin/time -f "%U %S %M" bin/test_math \
  --gtest_filter=PredictIntersection.TargetAtRestIsItsPosition >/dev/null; } 2>&1 | tail -1)
echo "revision:            $(git -C "$work/src" rev-parse --short HEAD)"
echo "cores:               $cores"
echo "cold build:          $(secs "$t0" "$t1") s  (CPU $(cpus_of "$work/build.cpu") s)"
echo "unit tests:          $(secs "$t2" "$t3") s  (CPU $(cpus_of "$work/unit.cpu") s; $(grep -E 'tests passed' "$work/unit.log" | tail -1))"
echo "gl tests:            $(secs "$t3" "$t4") s  (CPU $(cpus_of "$work/gl.cpu") s; $(grep -E 'tests passed' "$work/gl.log" | tail -1))"
echo "whole run:           $(secs "$t0" "$t4") s"
echo "ctest processes:     $processes"
echo "trivial test (user s, system s, max RSS KiB): $trivial"
