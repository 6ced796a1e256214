#!/usr/bin/env bash
# Builds Storemill (incrementally) and runs the generation benchmark; arguments go
# to bench.py (--quick for a small run, --help for all of them).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../../scripts/install-deps.sh" --bench
"$here/../../scripts/build.sh" >&2
exec /usr/bin/python3 "$here/bench.py" "$@"
