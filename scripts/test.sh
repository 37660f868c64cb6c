#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test, then runs the
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the host tests (where the host's threads meet) under ThreadSanitizer,
# and checks that the optimised Release build of everything compiles cleanly.
# Warnings are errors here, unlike in a user's build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQB_WERROR=ON -DQB_SANITIZE=ON -DQB_BUILD_BENCH=OFF -DQB_BUILD_TOOLS=OFF
cmake --build build-asan -j"$jobs"
# The leak checker guesses glibc's layout of a thread's dynamic TLS from
# where it happens to lie, and now and then guesses wrong and crashes while
# scanning it at exit (depending only on addresses, so on the test's path and
# arguments); without tracking __tls_get_addr it leaves that memory alone and
# still scans every stack, static TLS block and global.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# ThreadSanitizer needs a build of its own; only the plug-in and the host test
# programs are built, and only their tests run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_WERROR=ON -DQB_TSAN=ON -DQB_BUILD_BENCH=OFF -DQB_BUILD_TOOLS=OFF
cmake --build build-tsan -j"$jobs" --target test_host test_host_unit test_host_editor
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L '^test_host(_unit|_editor)?$'

# Built only: the optimiser's extra analysis is where new warnings appear, and
# the tests already ran above.
cmake -S . -B build-release-check -DCMAKE_BUILD_TYPE=Release -DQB_WERROR=ON
cmake --build build-release-check -j"$jobs"
