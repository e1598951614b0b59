#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test.
#   scripts/test.sh             the normal build, in build/
#   scripts/test.sh --sanitize  a build with AddressSanitizer and UndefinedBehaviorSanitizer, in
#                               build-asan/; any finding fails
#   scripts/test.sh --plain-fallbacks
#                               the logic, qrvex and their tests built with the plain fallbacks of
#                               the SSE2 fast paths (what processors without SSE2 run), in
#                               build-plain/; no desktop program, no benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

tests=()
if [ "${1:-}" = "--sanitize" ]; then
  folder=build-asan
  BUILD_TYPE=Debug scripts/build.sh "$folder" -DQUORVEX_SANITIZE=ON -DQUORVEX_BUILD_BENCHMARKS=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
elif [ "${1:-}" = "--plain-fallbacks" ]; then
  folder=build-plain
  scripts/build.sh "$folder" -DQUORVEX_PLAIN_FALLBACKS=ON -DQUORVEX_BUILD_GUI=OFF \
    -DQUORVEX_BUILD_BENCHMARKS=OFF
  # The bridge is Python, the same in every build.
  tests=(--exclude-regex '^writer_bridge\.')
else
  folder=build
  scripts/build.sh "$folder"
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$folder" --output-on-failure --parallel "$(nproc)" --timeout 600 "${tests[@]}"
