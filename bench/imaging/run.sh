#!/usr/bin/env bash
# Builds the photo benchmark against the imaging library of the main build and
# runs it. Arguments go to the program: [COUNT [WORK_DIR [ROUNDS]]].
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh --bench
if [ ! -f build/build.ninja ]; then
  ./scripts/build.sh
fi
cmake --build build --target storemill_imaging >/dev/null
mkdir -p build/bench
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -fPIC -DQT_NO_KEYWORDS -Isrc $(pkg-config --cflags Qt6Core) \
  bench/imaging/ImagingBench.cpp build/src/imaging/libstoremill_imaging.a \
  $(pkg-config --libs Qt6Core vips-cpp) -o build/bench/bench_imaging
exec build/bench/bench_imaging "$@"
