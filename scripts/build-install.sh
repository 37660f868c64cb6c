#!/usr/bin/env bash
# Builds the plug-in in Release and installs it where CLAP hosts look on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
cmake --build build-release --target quillbend_clap -j"$(nproc)"
mkdir -p "$HOME/.clap"
install -m 0755 build-release/Quillbend.clap "$HOME/.clap/Quillbend.clap"
echo "installed $HOME/.clap/Quillbend.clap"
