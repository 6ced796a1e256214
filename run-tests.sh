#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests, and runs the whole
# test suite; arguments go to ctest (e.g. -R DemoCatalog, -L integration).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" --tests
"$here/scripts/build.sh" --tests
cd "$here/build"
# Tests start their own servers on loopback; no display is needed.
unset DISPLAY WAYLAND_DISPLAY
# Many tests spend much of their time waiting for the servers, the browser or
# the program they started: two at a time per core keeps the cores busy.
ctest --output-on-failure --parallel "$(( $(nproc) * 2 ))" --timeout 600 "$@"
