#!/usr/bin/env bash
# Configures build/ when needed and builds it incrementally:
#   scripts/build.sh           the program, its resources and the demo catalog
#   scripts/build.sh --tests   everything, the tests included
# A fresh build/ is configured without the tests (GoogleTest is not needed for
# the program). Asking for the tests in a build configured without them turns
# them on; a build that has them keeps them, and without --tests only the
# program's part of it is built.
set -euo pipefail
cd "$(dirname "$0")/.."

want_tests=OFF
case "${1:-}" in
  --tests) want_tests=ON ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

configure() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
if [ ! -f build/build.ninja ]; then
  configure -DBUILD_TESTING="$want_tests"
elif [ "$want_tests" = ON ] && grep -q '^BUILD_TESTING:BOOL=OFF$' build/CMakeCache.txt; then
  configure -DBUILD_TESTING=ON
fi

if [ "$want_tests" = ON ]; then
  cmake --build build --parallel "$(nproc)"
else
  cmake --build build --parallel "$(nproc)" --target storemill_program
fi
