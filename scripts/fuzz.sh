#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds:
#     bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# Targets: scene options strings font atlas animation zip values image scores
# packages uo sound soundstream sessionprogress
# (fuzz/harnesses). Builds them with clang-19, ASan and UBSan in build/fuzz
# (two compile jobs), seeds build/fuzz/corpus/TARGET from data/, the test
# fixtures, fuzz/seeds/TARGET and the kept fault inputs of
# fuzz/regressions/TARGET, and runs one fuzzing process (one core). A
# meaningful run is 30 minutes (1800 seconds). A fault's input lands in
# build/fuzz/artifacts/: minimise it with -minimize_crash=1 and keep it in
# fuzz/regressions/TARGET, which the test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh TARGET SECONDS [libFuzzer options]}
seconds=${2:?usage: fuzz.sh TARGET SECONDS [libFuzzer options]}
shift 2

# Debian's clang with its fuzzer and sanitizer runtimes; the normal build never needs them.
bash scripts/install-deps.sh clang-19 libclang-rt-19-dev llvm-19 >/dev/null
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# Optimised a little (-O1, as fuzzing builds are) with asserts kept: without
# optimisation the sanitized engine runs a few times slower.
CC=clang-19 CXX=clang++-19 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKRN_FUZZ=ON \
  -DKRN_TESTS=OFF -DKRN_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" >/dev/null
cmake --build build/fuzz -- -j2 "fuzz_$target"

corpus=build/fuzz/corpus/$target
artifacts=build/fuzz/artifacts/$target/
mkdir -p "$corpus" "$artifacts"
bash fuzz/seed.sh "$target" "$corpus"

dict=()
case "$target" in
  scene|options|font|atlas|animation|uo) dict=(-dict=fuzz/xml.dict) ;;
  scores|packages|sessionprogress) dict=(-dict=fuzz/progress.dict) ;;
esac
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Once the peak memory passes half the limit, libFuzzer empties the
# allocator's free lists every second by default: thousands of madvise calls,
# each a TLB flush, which took half a scene run's time from then on. Once a
# minute bounds the memory as well.
exec "build/fuzz/bin/fuzz_$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -artifact_prefix="$artifacts" -print_final_stats=1 -purge_allocator_interval=60 "${dict[@]}" "$@"
