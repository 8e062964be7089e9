#!/usr/bin/env bash
# The program built for another processor and tried under qemu's user mode beside the build
# of this machine: its unit tests, and differential_dump's output (the Real80 results,
# formatted numbers, formulas, sheets loaded, recalculated, saved and drawn, and the places of
# texts over a picture) compared byte for byte with this build's.
#   scripts/qemu-check.sh s390x     big-endian (scripts/big-endian-check.sh, in CI)
#   scripts/qemu-check.sh ppc64el   long double is IBM's double-double there, not x87's
#   scripts/qemu-check.sh armhf     32-bit, no 128-bit integer
# Off x86 the build must take the software path for Real80; the script checks that it did.
# The libraries are the architecture's Debian packages unpacked into build-ARCH/sysroot (the
# mirror's C library for it need not match this machine's, which multiarch would need); the
# compiler is Debian's cross compiler (scripts/setup-deps.sh --cross / --qemu). The native
# build is BUILD_DIR (default build); CMAKE_FLAGS go to both.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/cross-common.sh
source scripts/cross-common.sh

arch=${1:-}
case "$arch" in
  s390x) triplet=s390x-linux-gnu qemu=qemu-s390x deps=--cross ;;
  ppc64el) triplet=powerpc64le-linux-gnu qemu=qemu-ppc64le deps=--qemu ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm deps=--qemu ;;
  *) echo "usage: scripts/qemu-check.sh s390x|ppc64el|armhf" >&2; exit 2 ;;
esac
scripts/setup-deps.sh "$deps"
native=${BUILD_DIR:-build}
cross=build-$arch
sysroot=$(pwd)/$cross/sysroot
export TAVLEKALK_TRIPLET=$triplet TAVLEKALK_QEMU=$qemu TAVLEKALK_SYSROOT=$sysroot

packages=(libncurses-dev libncurses6 libncursesw6 libtinfo6 libpng-dev libpng16-16 zlib1g-dev
          zlib1g liblz4-dev liblz4-1 libmpfr-dev libmpfr6 libgmp-dev libgmp10 libgmpxx4ldbl
          libxlsxwriter-dev libxlsxwriter4 libminizip1 libssl3 libgtest-dev libgmock-dev)
if [[ ! -f $sysroot/.complete ]]; then
  # apt fetches another architecture's packages only once it is added.
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture "$arch"
    "${sudo[@]}" apt-get update -qq
  fi
  rm -rf "$cross/debs" "$sysroot"
  mkdir -p "$cross/debs" "$sysroot"
  (cd "$cross/debs" && apt-get download "${packages[@]/%/:$arch}")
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
# A build made with an earlier toolchain file is configured afresh.
if [[ -f $cross/CMakeCache.txt ]] && ! grep -q debian-sysroot.cmake "$cross/CMakeCache.txt"; then
  rm -rf "$cross/CMakeCache.txt" "$cross/CMakeFiles"
fi
# shellcheck disable=SC2086
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/debian-sysroot.cmake ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$cross"

# The program holds the software operations only when the build chose that path.
if ! "$triplet-nm" -C "$cross/tavlekalk" | grep 'core::real80_soft::ParseDecimal' >/dev/null; then
  echo "$arch: the build did not take the software path for Real80" >&2
  exit 1
fi
echo "$arch: Real80 on the software path"

echo "== unit tests under $qemu"
ctest --test-dir "$cross" -j"$(nproc)" --output-on-failure -E "$(qemu_left_out_tests)"

libraries=$sysroot/usr/lib/$triplet:$sysroot/lib/$triplet
compare_dumps "$native" "$arch" "$qemu" -L "/usr/$triplet" -E LD_LIBRARY_PATH="$libraries" \
  "$cross/tests/differential_dump"
