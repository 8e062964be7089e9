#!/usr/bin/env bash
# The program built for arm64 and tried under qemu-aarch64, beside the build of this machine:
#   1. the unit tests under qemu (the end-to-end tests stay with the native build);
#   2. the fuzz targets' seeds and kept corpora replayed under qemu (all but key_sequence,
#      which takes minutes there; it is replayed natively by scripts/fuzz.sh --replay);
#   3. the differential check: differential_dump's output (every Real80 operation and function
#      on 10,000 random arguments each, numbers in every cell format, random formulas, the
#      sheet-file and evaluator inputs and sheets with æøå texts loaded, recalculated, saved
#      and drawn) compared byte for byte between the two builds;
#   4. a short session of the arm64 program in tmux: a formula entered, the sheet saved and the
#      program left, with the saved file and the screen compared to the native program's.
# The native build is BUILD_DIR (default build), the cross build build-arm64; CMAKE_FLAGS go
# to both (CI: -DTAVLEKALK_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=scripts/cross-common.sh
source scripts/cross-common.sh

scripts/setup-deps.sh --cross
native=${BUILD_DIR:-build}
cross="build-arm64"
# shellcheck disable=SC2086
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$native" --target tavlekalk differential_dump
# shellcheck disable=SC2086
cmake -S . -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DTAVLEKALK_FUZZ_REPLAY=ON \
  ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$cross"

echo "== unit tests under qemu-aarch64"
ctest --test-dir "$cross" -j"$(nproc)" --output-on-failure -E "$(qemu_left_out_tests)"

echo "== fuzz corpora under qemu-aarch64"
replay_fuzz_corpora "$cross" key_sequence qemu-aarch64

compare_dumps "$native" arm64 qemu-aarch64 "$cross/tests/differential_dump"

work=$(mktemp -d)
socket=tavlekalk-cross-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== a session of each program in tmux"
# Waits (up to 20 s) until the pane shows the text.
wait_for() {
  for _ in $(seq 200); do
    tmux -L "$socket" capture-pane -p -t "$1" | grep -q "$2" && return 0
    sleep 0.1
  done
  echo "no '$2' on the screen of $1:" >&2
  tmux -L "$socket" capture-pane -p -t "$1" >&2
  return 1
}
session() {  # name, command
  mkdir -p "$work/$1"
  tmux -L "$socket" new-session -d -s "$1" -x 80 -y 25 -c "$work/$1" \
    "TERM=xterm $2; echo ended >$work/$1.ended; sleep 60"
  wait_for "$1" "Fri hukommelse"
  tmux -L "$socket" send-keys -t "$1" "SIN(1)+LN(2)*EXP(1)" Enter
  wait_for "$1" "2\\.73"
  tmux -L "$socket" capture-pane -p -t "$1" >"$work/$1.screen"
  tmux -L "$socket" send-keys -t "$1" F1 a g "røg" Enter
  for _ in $(seq 200); do [[ -f "$work/$1/røg.QRB" ]] && break; sleep 0.1; done
  tmux -L "$socket" send-keys -t "$1" F1 q
  for _ in $(seq 200); do [[ -f "$work/$1.ended" ]] && break; sleep 0.1; done
  [[ -f "$work/$1.ended" ]] || { echo "$1: the program did not end" >&2; return 1; }
}
tmux -L "$socket" -f /dev/null start-server \; set -g exit-empty off
session native "$root/$native/tavlekalk"
session arm64 "qemu-aarch64 $root/$cross/tavlekalk"
cmp "$work/native/røg.QRB" "$work/arm64/røg.QRB"
cmp "$work/native.screen" "$work/arm64.screen"
echo "the same saved file and screen"
