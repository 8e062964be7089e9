#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   scripts/setup-deps.sh --runtime   what building and running the program needs (make,
#                                     make run, make install);
#   scripts/setup-deps.sh --tests     that and the test, benchmark and fuzzing tools (make test,
#                                     make asan, make bench, scripts/fuzz.sh); the default;
#   scripts/setup-deps.sh --cross     that and the arm64 cross compiler, qemu and the arm64
#                                     libraries by multiarch, and the s390x cross compiler
#                                     (scripts/cross-check.sh, scripts/big-endian-check.sh);
#   scripts/setup-deps.sh --i386      that (but --cross) and the i686 cross compiler and the
#                                     i386 libraries by multiarch (scripts/i386-check.sh);
#   scripts/setup-deps.sh --qemu      --cross and the ppc64el and armhf cross compilers
#                                     (scripts/qemu-check.sh).
# Idempotent and quick when everything is already there.
set -euo pipefail

runtime=(make cmake ninja-build g++ pkg-config libncurses-dev libpng-dev zlib1g-dev liblz4-dev
         libmpfr-dev console-data libxlsxwriter-dev)
tests=(clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
       libgmp-dev tmux gnumeric valgrind)

cross=(g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user libncurses-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64
       liblz4-dev:arm64 libmpfr-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libgmp-dev:arm64
       libxlsxwriter-dev:arm64 libbenchmark-dev:arm64)
# Debian's gcc-multilib would do for i386 too, but it removes the other cross compilers.
i386=(g++-i686-linux-gnu libncurses-dev:i386 libpng-dev:i386 zlib1g-dev:i386 liblz4-dev:i386
      libmpfr-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libgmp-dev:i386 libxlsxwriter-dev:i386)

qemu=(g++-powerpc64le-linux-gnu g++-arm-linux-gnueabihf)

case "${1:---tests}" in
  --runtime) packages=("${runtime[@]}") ;;
  --tests) packages=("${runtime[@]}" "${tests[@]}") ;;
  --cross) packages=("${runtime[@]}" "${tests[@]}" "${cross[@]}") ;;
  --i386) packages=("${runtime[@]}" "${tests[@]}" "${i386[@]}") ;;
  --qemu) packages=("${runtime[@]}" "${tests[@]}" "${cross[@]}" "${qemu[@]}") ;;
  *) echo "usage: scripts/setup-deps.sh [--runtime | --tests | --cross | --i386 | --qemu]" >&2
     exit 2 ;;
esac

# A package counts for this machine's own architecture (where other architectures are added,
# dpkg lists one entry for each), or for all of them.
native=$(dpkg --print-architecture)
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1:$native" 2>/dev/null) ||
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || true
  [[ "$status" == "install ok installed" ]]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
# The other architectures' libraries come by multiarch: those architectures are added first.
add=()
for p in "${missing[@]}"; do
  [[ $p == *:* ]] || continue
  arch=${p##*:}
  dpkg --print-foreign-architectures | grep -qx "$arch" || [[ " ${add[*]} " == *" $arch "* ]] ||
    add+=("$arch")
done
if [[ $(id -u) -eq 0 ]]; then
  for arch in "${add[@]}"; do dpkg --add-architecture "$arch"; done
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  for arch in "${add[@]}"; do sudo dpkg --add-architecture "$arch"; done
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Please run: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
