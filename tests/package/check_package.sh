#!/usr/bin/env bash
# The Debian package of a build, as a user gets it: packed by CPack from the build under test,
# lintian-clean of errors, with the Depends its programs need; unpacked with dpkg -x into a
# scratch root, where qrvex runs and formats a bibliography, the desktop program answers,
# man finds the pages, and the desktop files and file types are what the desktop tools accept.
# cmake --install into a scratch prefix gives the same manual pages.
#
#   check_package.sh BUILD-FOLDER VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian man desktop-file-validate \
            update-desktop-database update-mime-database appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# The sanitizers' runtime would find what the programs leave at exit; these runs check the
# package, not the programs.
export ASAN_OPTIONS=detect_leaks=0

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb="$scratch/out/quorvex_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$scratch/out")"

# Depends: the shared libraries the programs link (dpkg-shlibdeps), and the bridge's Python.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6widgets6 libqt6dbus6 libdbus-1-3 libzip4 libpugixml1v5 \
              python3 python3-dbus python3-gi; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"

lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian found errors"; }
grep -v '^running with root' "$scratch/lintian.log" >&2 || true

root="$scratch/root"
dpkg -x "$deb" "$root"
usr="$root/usr"
[ "$("$usr/bin/qrvex" --version)" = "qrvex $version" ] || fail "qrvex --version: $("$usr/bin/qrvex" --version)"
"$usr/bin/qrvex" init "$scratch/library" >/dev/null
bibliography=$("$usr/bin/qrvex" bib "$scratch/library/demo.Qrv" --config "$scratch/library/qrvex.cfg" \
               --refs 1,2,3 --text /dev/stdout 2>"$scratch/bib.err")
[ "$(cat "$scratch/bib.err")" = "formatted: 3" ] || fail "qrvex bib from the package: $(cat "$scratch/bib.err")"
[ "$(echo "$bibliography" | grep -c .)" -gt 4 ] || fail "an empty bibliography: $bibliography"
if [ -x "$usr/bin/quorvex" ]; then
  [ "$("$usr/bin/quorvex" --version)" = "quorvex $version" ] || fail "quorvex --version"
  [ -f "$usr/share/quorvex/QuorvexW.Hlp" ] || fail "no help file beside the desktop program"
fi
"$usr/bin/quorvex-writer-bridge" --help >/dev/null || fail "the bridge does not find its package"

# man finds the pages by name.
for page in qrvex quorvex quorvex-writer-bridge; do
  text=$(MANWIDTH=80 man -M "$usr/share/man" "$page" 2>&1) || fail "man $page: $text"
  [[ $text == *"${page^^}(1)"* ]] || fail "man $page shows: ${text:0:200}"
done
[[ $(MANWIDTH=80 man -M "$usr/share/man" qrvex) == *"qrvex style show"* ]] || fail "man qrvex lacks the commands"
[ -f "$usr/share/bash-completion/completions/qrvex" ] || fail "no bash completion"
[ -f "$usr/share/zsh/vendor-completions/_qrvex" ] || fail "no zsh completion"

# The desktop entries and file types, as the desktop's own tools read them.
applications="$usr/share/applications"
desktop-file-validate "$applications/quorvex.desktop" "$applications/quorvex-import.desktop" ||
  fail "desktop-file-validate"
update-desktop-database "$applications"
grep -qx 'application/x-quorvex-references=quorvex.desktop;' "$applications/mimeinfo.cache" ||
  fail "a database does not open in quorvex: $(cat "$applications/mimeinfo.cache")"
for type in application/x-research-info-systems text/x-bibtex application/x-nbib; do
  grep -qx "$type=quorvex-import.desktop;" "$applications/mimeinfo.cache" ||
    fail "$type does not offer Import into Quorvex"
done
grep -q '^Exec=quorvex --import %f$' "$applications/quorvex-import.desktop" || fail "the import entry's Exec"
mime="$scratch/mime"
mkdir -p "$mime/packages"
cp "$usr/share/mime/packages/quorvex.xml" "$mime/packages/"
update-mime-database "$mime"
for glob in 'application/x-quorvex-references:\*.qrv' 'application/x-research-info-systems:\*.ris' \
            'application/x-nbib:\*.nbib'; do
  grep -q ":$glob\$" "$mime/globs2" || fail "no glob $glob in the MIME database"
done
grep -aq 'QRVEX Reference File' "$mime/magic" || fail "no magic for a reference file"
# The component's id is not a reversed domain (a warning); errors fail.
appstreamcli validate --no-net "$usr/share/metainfo/quorvex.metainfo.xml" >"$scratch/appstream.log" 2>&1 || true
if grep -q '^E:' "$scratch/appstream.log"; then
  cat "$scratch/appstream.log" >&2
  fail "appstreamcli finds errors in the metainfo"
fi

# cmake --install puts the same pages where man looks.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
text=$(MANWIDTH=80 man -M "$scratch/prefix/share/man" qrvex) || fail "man qrvex after cmake --install"
[[ $text == *"qrvex create"* ]] || fail "man qrvex after cmake --install shows: ${text:0:200}"
echo "check_package: $deb is whole"
