#!/usr/bin/env bash
# The program built for i386 (i686, x87 doubles) and run directly, as an amd64 kernel runs
# 32-bit programs, beside the build of this machine:
#   1. every unit test;
#   2. the fuzz targets' seeds and kept corpora replayed;
#   3. differential_dump's output (the Real80 results, formatted numbers, formulas, sheets
#      loaded, recalculated, saved and drawn, and the texts and scales of pictures shown in a
#      terminal) compared byte for byte with this build's.
# The compiler is g++-i686-linux-gnu and the i386 libraries come by multiarch
# (scripts/setup-deps.sh --i386). The native build is BUILD_DIR (default build); CMAKE_FLAGS go
# to both (CI: -DTAVLEKALK_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/cross-common.sh
source scripts/cross-common.sh

scripts/setup-deps.sh --i386
native=${BUILD_DIR:-build}
cross="build-i386"
# shellcheck disable=SC2086
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$native" --target differential_dump
# shellcheck disable=SC2086
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake -DTAVLEKALK_FUZZ_REPLAY=ON \
  ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$cross"

echo "== unit tests for i386"
ctest --test-dir "$cross" -j"$(nproc)" --output-on-failure

echo "== fuzz corpora for i386"
replay_fuzz_corpora "$cross" ""

compare_dumps "$native" i386 "$cross/tests/differential_dump"
