#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "$here/build"
# Tests start their own servers on loopback; no display is needed.
unset DISPLAY WAYLAND_DISPLAY
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
