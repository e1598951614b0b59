#!/usr/bin/env bash
# Installs the Debian packages Quorvex needs to build, run and test, unless they are already
# there. Safe to run again; it only calls apt-get when something is missing. Packages named on the
# command line are wanted as well (scripts/fuzz.sh asks for clang that way).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libdbus-1-dev dbus
  libzip-dev libpugixml-dev
  libwpd-tools
  python3-biopython python3-pybtex python3-latexcodec bibutils pandoc
  xvfb xauth
  openbox xdotool x11-utils imagemagick
  libreoffice-writer-nogui python3-uno python3-dbus python3-gi
  man-db groff-base zsh
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
