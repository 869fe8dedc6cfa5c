#!/usr/bin/env bash
# Usage: scripts/build.sh release|asan [ninja targets...]
# release: optimised game build in build/release
# asan:    AddressSanitizer + UndefinedBehaviorSanitizer build with tests in build/asan (line
#          tables only, -Og; for a debugger session configure a build of your own with -g -O0)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-asan}; shift || true
case "$kind" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release -DKRN_SANITIZE=OFF -DKRN_UNITY=ON) ;;
  # Line tables only (-g1): sanitizer reports keep their files and lines, and the build spends
  # about a seventh less compiling and writes a third less, without the debugger's local variables.
  # -Og: the instrumented game runs its frames about three times as fast as unoptimised (the GL
  # cases are most of a test run) for about a tenth more compiling of the libraries (the tests stay
  # at -O0, cmake/KorrinTests.cmake); -O1 compiled them at nearly twice the CPU for little more.
  asan)    dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DKRN_SANITIZE=ON -DKRN_SHARED_LIBS=ON -DKRN_UNITY=ON
                                     "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -Og" "-DCMAKE_C_FLAGS_DEBUG=-g1 -Og") ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Relative paths in the cache keys: clones and worktrees at other paths share hits.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -- "$@"
