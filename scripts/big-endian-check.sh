#!/usr/bin/env bash
# The program built for s390x, a big-endian processor, and tried under qemu-s390x: its unit
# tests, and differential_dump's output (the Real80 results, formatted numbers, formulas, and
# the sheet-file inputs and made sheets loaded, recalculated, saved and drawn) compared byte for
# byte with this build's. The s390x libraries are the Debian packages unpacked into
# build-s390x/sysroot (the mirror's s390x C library need not match this machine's, which
# multiarch would need); the compiler is g++-s390x-linux-gnu.
# The native build is BUILD_DIR (default build); CMAKE_FLAGS go to both.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh --cross
native=${BUILD_DIR:-build}
cross=build-s390x
sysroot=$(pwd)/$cross/sysroot
packages=(libncurses-dev libncurses6 libncursesw6 libtinfo6 libpng-dev libpng16-16 zlib1g-dev
          zlib1g libmpfr-dev libmpfr6 libgmp-dev libgmp10 libgmpxx4ldbl libxlsxwriter-dev
          libxlsxwriter4 libminizip1 libssl3 libgtest-dev libgmock-dev)
if [[ ! -f $sysroot/.complete ]]; then
  rm -rf "$cross/debs" "$sysroot"
  mkdir -p "$cross/debs" "$sysroot"
  (cd "$cross/debs" && apt-get download "${packages[@]/%/:s390x}")
  for deb in "$cross"/debs/*.deb; do dpkg -x "$deb" "$sysroot"; done
  # Links to absolute paths point into the unpacked tree instead.
  while IFS= read -r link; do
    ln -sf "$sysroot$(readlink "$link")" "$link"
  done < <(find "$sysroot" -type l -lname '/*')
  touch "$sysroot/.complete"
fi

# shellcheck disable=SC2086
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$native" --target differential_dump
# shellcheck disable=SC2086
TAVLEKALK_SYSROOT=$sysroot cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$cross"

echo "== unit tests under qemu-s390x"
# Left out: the tests listed in scripts/qemu-left-out-tests.txt (with the reasons).
excluded=$(grep -v '^#' scripts/qemu-left-out-tests.txt | paste -sd '|')
ctest --test-dir "$cross" -j"$(nproc)" --output-on-failure -E "$excluded"

echo "== differential check, $(uname -m) against s390x"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=(fuzz/seeds/sheet_file fuzz/corpus/sheet_file fuzz/seeds/in_place_save
        fuzz/corpus/in_place_save fuzz/seeds/evaluator fuzz/corpus/evaluator)
"$native/tests/differential_dump" "${inputs[@]}" >"$work/native.txt"
qemu-s390x -L /usr/s390x-linux-gnu \
  -E LD_LIBRARY_PATH="$sysroot/usr/lib/s390x-linux-gnu:$sysroot/lib/s390x-linux-gnu" \
  "$cross/tests/differential_dump" "${inputs[@]}" >"$work/s390x.txt"
if ! cmp -s "$work/native.txt" "$work/s390x.txt"; then
  echo "differential check: the results differ (native <, s390x >):" >&2
  diff "$work/native.txt" "$work/s390x.txt" | head -20 >&2
  exit 1
fi
echo "identical: $(wc -l <"$work/native.txt") results"
