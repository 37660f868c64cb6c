#!/usr/bin/env bash
# Builds the plug-in and the command-line tools in Release and installs the
# plug-in where CLAP hosts look on Linux. The tools stay in build-release/tools/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)"
mkdir -p "$HOME/.clap"
install -m 0755 build-release/Quillbend.clap "$HOME/.clap/Quillbend.clap"
echo "installed $HOME/.clap/Quillbend.clap"
echo "render tool: build-release/tools/quillbend-render (--help lists its options)"
echo "editor snapshot tool: build-release/tools/quillbend-snapshot (--help lists its options)"
