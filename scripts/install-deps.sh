#!/usr/bin/env bash
# Installs every Debian package Storemill needs to build, run and test.
# Idempotent: when everything is present it only runs dpkg-query once.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libvips-dev libvips-tools
  libsane-dev
  libgtest-dev libgmock-dev
  # runtime and test peers
  perl openssl libperl-critic-perl
  python3 python3-pil python3-pyftpdlib python3-openssl python3-selenium
  lighttpd
  chromium chromium-driver
  xvfb xauth
  # benchmark peers
  hugo lftp time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
