#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests, the fuzzers and the benchmarks need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtcmalloc-minimal4 libstb-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libboost-dev nlohmann-json3-dev libicu-dev
  clang libclang-rt-14-dev
  libassimp-dev assimp-utils assimp-testmodels python3 time libxml2-utils opencollada-tools nodejs openjdk-17-jdk-headless
  qt6-base-dev libqt6opengl6-dev xvfb xauth fonts-noto-cjk
  xdotool openbox x11-utils
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# npm installs the JavaScript the tests run (tests/tools); some Node.js builds bring their own
# and refuse Debian's package beside them.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
if command -v npm >/dev/null 2>&1; then for tool in gltf three; do (cd "$(dirname "$0")/../tests/tools/$tool" && npm install --no-audit --no-fund >/dev/null); done; fi
