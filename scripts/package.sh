#!/usr/bin/env bash
# Makes the Debian package: a release build in build-package/ (with Debian's hardening flags,
# without the tests and benchmarks), packed by CPack into
# build-package/quorvex_VERSION_ARCH.deb, and checked by lintian (an error fails). Then
#   sudo apt install ./build-package/quorvex_VERSION_ARCH.deb
# installs it with what it depends on. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
folder=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEX_BUILD_TESTS=OFF -DQUORVEX_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$folder" --parallel "${JOBS:-$(nproc)}"
rm -f "$folder"/quorvex_*.deb
(cd "$folder" && cpack -G DEB -B "$PWD" >/dev/null)
deb=$(ls "$folder"/quorvex_*.deb)
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
if [ "$status" -ne 0 ]; then
  echo "package.sh: lintian finds errors in $deb" >&2
  exit 1
fi
echo "$deb"
