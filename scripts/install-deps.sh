#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, and
# the packages named as arguments (scripts/fuzz.sh adds clang's); runs
# apt-get update only when something is missing.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config git python3
  libbox2d-dev libtinyxml-dev libstb-dev libzip-dev zlib1g-dev
  libsfml-dev libx11-dev libglm-dev libgl-dev libglew-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  fonts-dejavu-core time
  "$@"
)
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
