#!/usr/bin/env bash
# Configures and builds Quorvex into a build folder: build (default) or the folder given.
# Extra arguments go to CMake: scripts/build.sh build-asan -DQUORVEX_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-build}"
shift || true
# QUORVEX_WARNINGS_AS_ERRORS=ON in the environment (CI and developers set it) makes warnings errors;
# a user's build leaves them warnings.
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DQUORVEX_WARNINGS_AS_ERRORS="${QUORVEX_WARNINGS_AS_ERRORS:-OFF}" "$@" >/dev/null
cmake --build "$folder" --parallel "$(nproc)"
