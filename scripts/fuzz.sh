#!/usr/bin/env bash
# Builds every fuzz target with clang, ASan and UBSan, and runs each for the given seconds.
#   scripts/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLEKALK_FUZZ=ON -DTAVLEKALK_SANITIZE=ON >/dev/null
cmake --build build-fuzz --target fuzzers
shopt -s nullglob
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/seeds/${name#fuzz_} ]] && seeds=("fuzz/seeds/${name#fuzz_}")
  echo "== $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -5
  [[ ${PIPESTATUS[0]} -eq 0 ]] || { echo "$name failed"; exit 1; }
done
