#!/usr/bin/env bash
# Builds every fuzz target with clang, ASan and UBSan, then
#   scripts/fuzz.sh [SECONDS]   fuzzes each target for SECONDS (default 60), keeping what it
#                               finds in build-fuzz/corpus/<target>;
#   scripts/fuzz.sh --replay    runs each target once over its seeds (fuzz/seeds/<name>) and its
#                               kept corpora (fuzz/corpus/<name>, build-fuzz/corpus/<target>),
#                               without fuzzing: the same inputs every time (CI uses this).
# A failure prints the report with its stack and where the failing input was saved
# (build-fuzz/artifacts/<target>/), and the script exits with 1 once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fuzz
seconds=60
case "${1:-}" in
  --replay) mode=replay ;;
  "") ;;
  *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS | --replay]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

scripts/setup-deps.sh --tests
# CMAKE_FLAGS as for make (CI: -DTAVLEKALK_WERROR=ON).
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLEKALK_FUZZ=ON -DTAVLEKALK_SANITIZE=ON ${CMAKE_FLAGS:-} >/dev/null
cmake --build build-fuzz --target fuzzers

# UBSan's reports come with their stack too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# The report of a failed run: from the first error to the end, and where the input went.
report() {
  local name=$1 log=$2 status=$3
  echo "!! $name failed (exit status $status)"
  if grep -qE 'ERROR: |runtime error:' "$log"; then
    sed -n -E '/ERROR: |runtime error:/,$p' "$log"
  else
    tail -n 60 "$log"
  fi
  local saved
  saved=$(sed -n -E 's/.*Test unit written to (.*)$/\1/p' "$log" | tail -n 1)
  echo "!! failing input saved as: ${saved:-(none written)}"
  echo "!! full output: $log"
}

shopt -s nullglob
mkdir -p build-fuzz/logs
failed=0
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$fuzzer")
  artifacts=build-fuzz/artifacts/$name/
  log=build-fuzz/logs/$name.log
  mkdir -p "$artifacts"
  inputs=()
  if [[ $mode == replay ]]; then
    for dir in "fuzz/seeds/${name#fuzz_}" "fuzz/corpus/${name#fuzz_}" "build-fuzz/corpus/$name"; do
      [[ -d $dir ]] && inputs+=("$dir")
    done
    if [[ ${#inputs[@]} -eq 0 ]]; then
      echo "== $name: no seeds or corpus to replay"
      continue
    fi
    echo "== $name: replaying ${inputs[*]}"
    options=(-runs=0)
  else
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    inputs=("$corpus")
    [[ -d fuzz/seeds/${name#fuzz_} ]] && inputs+=("fuzz/seeds/${name#fuzz_}")
    echo "== $name for ${seconds}s"
    options=(-max_total_time="$seconds" -print_final_stats=1)
  fi
  status=0
  "$fuzzer" "${options[@]}" -artifact_prefix="$artifacts" "${inputs[@]}" >"$log" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    report "$name" "$log" "$status"
    failed=1
  else
    grep -E '^(INFO: seed corpus|#[0-9]+ +(INITED|DONE))|^Done|stat::' "$log" | tail -n 4 || true
  fi
done
exit "$failed"
