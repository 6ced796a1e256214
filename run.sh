#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts Storemill with the given arguments:
#   ./run.sh [CATALOG.smc [generate|publish|genpub]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" >&2
exec "$here/build/storemill" "$@"
