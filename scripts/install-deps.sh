#!/usr/bin/env bash
# Installs the Debian packages Storemill needs:
#   scripts/install-deps.sh            to build and run the program (./run.sh)
#   scripts/install-deps.sh --tests    and to run the test suite (./run-tests.sh)
#   scripts/install-deps.sh --bench    and to run the benchmarks in bench/
# Idempotent: when everything asked for is present it only runs dpkg-query once.
set -euo pipefail

# The program, and what its build runs: the template graphics and the demo
# catalog are drawn by Python scripts with PIL.
PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libssl-dev
  libvips-dev
  libgoogle-perftools-dev
  libsane-dev
  python3 python3-pil
)
# The tests and the real servers, browser and display they start.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  libsane1
  perl openssl libperl-critic-perl
  python3-pyftpdlib python3-openssl python3-selenium
  python3-asyncssh openssh-client
  lighttpd
  chromium chromium-driver
  nodejs
  xvfb xauth
)
# The peers the benchmarks measure against, and their FTP and SFTP servers
# (lftp reaches sftp:// through OpenSSH's ssh).
BENCH_PACKAGES=(
  hugo lftp time libvips-tools
  python3-pyftpdlib python3-openssl
  python3-asyncssh openssh-client
)

want_npm=false
for arg in "$@"; do
  case "$arg" in
    --tests) PACKAGES+=("${TEST_PACKAGES[@]}"); want_npm=true ;;
    --bench) PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
    *) echo "usage: $0 [--tests] [--bench]" >&2; exit 2 ;;
  esac
done

declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then
    missing+=("$p")
  fi
done
# The npm packages of the integration tests (the accessibility checker they
# run in the browser), as tests/integration/package-lock.json pins them.
install_npm() {
  if $want_npm && [ ! -f "$(dirname "$0")/../tests/integration/node_modules/axe-core/axe.min.js" ]; then
    # Debian's nodejs comes without npm; other builds of it bring their own.
    if ! command -v npm >/dev/null; then
      $([ "$(id -u)" -ne 0 ] && echo sudo) apt-get install -y -qq --no-install-recommends npm >&2
    fi
    (cd "$(dirname "$0")/../tests/integration" && npm ci --no-audit --no-fund >&2)
  fi
}
if [ ${#missing[@]} -eq 0 ]; then
  install_npm
  exit 0
fi
# A package named twice (tests and benchmarks share some) is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
install_npm
