#!/usr/bin/env bash
# Installs the packages, checks the code's format, builds everything in
# Release and runs every test, then runs the tests again in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the host tests (where
# the host's threads meet) in a build with ThreadSanitizer. Warnings are
# errors here, unlike in a user's build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

# The format first: drift fails in seconds, before anything is built. The
# version is the one install-deps.sh pins; `clang-format-14 -i FILE` mends it.
find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -n 40 -P "$jobs" clang-format-14 --dry-run --Werror

# ccache keeps what was compiled for the next run, in any checkout (paths
# count from the checkout's folder). It reads the compiler's own list of the
# headers instead of running the preprocessor again, so a first run costs
# little more than a build without it; the tests' precompiled header is
# hashed by content, so its definitions and time stamps need not match.
launcher=()
if command -v ccache > /dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A new build folder gets Ninja; one made earlier keeps its generator. Each
# folder's sources are compiled merged, as in a user's build (the project's
# default; named here for a build folder configured before it was).
configure() {
  local dir="$1"
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja > /dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" -DQB_WERROR=ON -DCMAKE_UNITY_BUILD=ON "$@"
}

# ctest counts a skipped test as passed and does not say why it skipped, so
# after each run the count and the reasons are read from the run's log. A test
# skips only for what this machine lacks or forbids; under CI (CI=true) what
# install-deps.sh installs fails the test instead (tests/support/prerequisite.h).
run_tests() {
  local dir="$1"
  shift
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" || rc=$?
  awk '
    $1 ~ /^[0-9]+\/[0-9]+$/ && $2 == "Test:" { name = $3; reason = ""; after_skip = 0; next }
    after_skip { reason = /^\[  SKIPPED \]/ ? "no reason given" : $0; after_skip = 0 }
    /: Skipped$/ { after_skip = 1 }
    /^Skip regular expression found in output/ {
      if (!(reason in count)) order[++reasons] = reason
      count[reason]++
      listed = listed "  " name ": " reason "\n"
      total++
    }
    END {
      line = "skipped: " (total + 0)
      for (i = 1; i <= reasons; i++) line = line (i == 1 ? " (" : "; ") order[i] ": " count[order[i]]
      print line (reasons ? ")" : "")
      printf "%s", listed
    }' "$dir/Testing/Temporary/LastTest.log"
  return "$rc"
}

# Everything, the benchmarks and tools too, at the optimisation users get:
# the optimiser's extra analysis is where new warnings appear. No debug
# information: a failure here is found again in the sanitizer build below.
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
run_tests build

# The sanitizers watch the tests and the plug-in; the benchmarks and tools
# they do not run are left out, and line tables are all their reports use.
# Unoptimised: what the tests then spend running is less than what the
# optimiser would spend on the build.
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DQB_SANITIZE=ON -DQB_BUILD_BENCH=OFF -DQB_BUILD_TOOLS=OFF
cmake --build build-asan -j"$jobs"
# The leak checker guesses glibc's layout of a thread's dynamic TLS from
# where it happens to lie, and now and then guesses wrong and crashes while
# scanning it at exit (depending only on addresses, so on the test's path and
# arguments); without tracking __tls_get_addr it leaves that memory alone and
# still scans every stack, static TLS block and global.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-asan

# ThreadSanitizer needs a build of its own; only the plug-in and the host test
# programs are built, and only their tests run.
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DQB_TSAN=ON -DQB_BUILD_BENCH=OFF -DQB_BUILD_TOOLS=OFF
cmake --build build-tsan -j"$jobs" --target test_host test_host_unit test_host_editor
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_tests build-tsan -L '^test_host(_unit|_editor)?$'
