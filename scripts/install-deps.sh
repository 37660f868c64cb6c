#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the
# README's example (sox makes a test chord) need. SoundTouch is only the
# benchmarks' yardstick, and KissFFT the transform the tests and benchmarks
# hold ours against; the plug-in links neither. The test command builds with
# Ninja and ccache, and checks the code's format with clang-format 14: the
# version is pinned, since another one lays the same code out differently.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config git ninja-build ccache clang-format-14
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsoundtouch-dev
  libkissfft-dev nlohmann-json3-dev libsndfile1-dev
  sox
  libcurl4-openssl-dev libssl-dev
  libimgui-dev libstb-dev libepoxy-dev libx11-dev libgl-dev libegl-dev
  libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  xvfb xauth librsvg2-bin libxtst-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
