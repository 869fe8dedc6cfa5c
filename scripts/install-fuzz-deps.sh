#!/usr/bin/env bash
# Installs what the fuzz targets need beyond the normal build: Debian's clang
# with its fuzzer and sanitizer runtimes. The normal build and tests never
# need these.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
PACKAGES=(clang-14 libclang-rt-14-dev llvm-14)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
