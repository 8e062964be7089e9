#!/usr/bin/env bash
# Builds every fuzz target with clang, ASan and UBSan, then
#   scripts/fuzz.sh [SECONDS]   fuzzes all targets at once for SECONDS (default 60), each on
#                               a processor of its own, keeping what they find in
#                               build-fuzz/corpus/<target>, and prints for each target the
#                               inputs run, the rate, the coverage and the findings;
#   scripts/fuzz.sh --replay    runs each target once over its seeds (fuzz/seeds/<name>) and its
#                               kept corpora (fuzz/corpus/<name>, build-fuzz/corpus/<target>),
#                               without fuzzing: the same inputs every time (CI uses this);
#   scripts/fuzz.sh --merge     merges what fuzzing found into the kept corpora (fuzz/corpus),
#                               adding only the inputs that reach something new.
# FUZZ_TARGETS="key_sequence print_stream" limits any of them to those targets.
# A failure prints the report with its stack and where the failing input was saved
# (build-fuzz/artifacts/<target>/), and the script exits with 1 once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=fuzz
seconds=60
case "${1:-}" in
  --replay) mode=replay ;;
  --merge) mode=merge ;;
  "") ;;
  *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS | --replay | --merge]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

scripts/setup-deps.sh
# CMAKE_FLAGS as for make (CI: -DTAVLEKALK_WERROR=ON).
# shellcheck disable=SC2086
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVLEKALK_FUZZ=ON -DTAVLEKALK_SANITIZE=ON ${CMAKE_FLAGS:-} >/dev/null
cmake --build build-fuzz --target fuzzers

# UBSan's reports come with their stack too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Options of single targets. The whole program keeps its windows, menus and caches from one
# input to the next, so that libFuzzer's leak check after an input mostly ran it again for
# nothing (a third of its time); leaks still show in the check at the end of the run.
declare -A target_options=(
  [key_sequence]="-detect_leaks=0"
)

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

# One line for a target after fuzzing: inputs run, inputs a second, coverage (edges and
# features), inputs in its corpus, findings.
summary() {
  local name=$1 log=$2 status=$3
  local runs rate cov ft corpus findings
  runs=$(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -n 1)
  rate=$(sed -n -E 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log" | tail -n 1)
  cov=$(grep -oE ' cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)
  ft=$(grep -oE ' ft: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)
  corpus=$(find "build-fuzz/corpus/$name" -type f | wc -l)
  findings=$(find "build-fuzz/artifacts/$name" -type f -newer "$log.start" | wc -l)
  [[ $status -ne 0 && $findings -eq 0 ]] && findings="1 (exit $status)"
  printf '%-24s %12s %9s %7s %8s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$corpus" "$findings"
}

shopt -s nullglob
mkdir -p build-fuzz/logs
targets=()
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$fuzzer")
  if [[ -n ${FUZZ_TARGETS:-} && " $FUZZ_TARGETS " != *" ${name#fuzz_} "* ]]; then continue; fi
  targets+=("$name")
done

failed=0
case $mode in
  replay)
    for name in "${targets[@]}"; do
      log=build-fuzz/logs/$name.log
      artifacts=build-fuzz/artifacts/$name/
      mkdir -p "$artifacts"
      inputs=()
      for dir in "fuzz/seeds/${name#fuzz_}" "fuzz/corpus/${name#fuzz_}" "build-fuzz/corpus/$name"; do
        [[ -d $dir ]] && inputs+=("$dir")
      done
      if [[ ${#inputs[@]} -eq 0 ]]; then
        echo "== $name: no seeds or corpus to replay"
        continue
      fi
      echo "== $name: replaying ${inputs[*]}"
      status=0
      # shellcheck disable=SC2086
      "$root/build-fuzz/fuzz/$name" -runs=0 ${target_options[${name#fuzz_}]:-} \
        -artifact_prefix="$artifacts" "${inputs[@]}" >"$log" 2>&1 || status=$?
      if [[ $status -ne 0 ]]; then
        report "$name" "$log" "$status"
        failed=1
      else
        grep -E '^(INFO: seed corpus|#[0-9]+ +(INITED|DONE))|^Done|stat::' "$log" | tail -n 4 || true
      fi
    done
    ;;
  merge)
    # Absolute paths, the program too (the merge starts it again): key_sequence runs in a
    # directory of its own.
    for name in "${targets[@]}"; do
      kept=$root/fuzz/corpus/${name#fuzz_}
      found=$root/build-fuzz/corpus/$name
      [[ -d $found ]] || continue
      mkdir -p "$kept"
      before=$(find "$kept" -type f | wc -l)
      status=0
      # shellcheck disable=SC2086
      "$root/build-fuzz/fuzz/$name" -merge=1 ${target_options[${name#fuzz_}]:-} \
        -artifact_prefix="$root/build-fuzz/artifacts/$name/" "$kept" "$found" \
        >"build-fuzz/logs/$name.merge.log" 2>&1 || status=$?
      if [[ $status -ne 0 ]]; then
        report "$name" "build-fuzz/logs/$name.merge.log" "$status"
        failed=1
        continue
      fi
      echo "== $name: $before kept inputs, $(find "$kept" -type f | wc -l) after the merge"
    done
    ;;
  fuzz)
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null' INT TERM
    for name in "${targets[@]}"; do
      log=build-fuzz/logs/$name.log
      mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
      touch "$log.start"
      inputs=("$root/build-fuzz/corpus/$name")
      for dir in "fuzz/seeds/${name#fuzz_}" "fuzz/corpus/${name#fuzz_}"; do
        [[ -d $dir ]] && inputs+=("$root/$dir")
      done
      # shellcheck disable=SC2086
      "$root/build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
        ${target_options[${name#fuzz_}]:-} -artifact_prefix="$root/build-fuzz/artifacts/$name/" \
        "${inputs[@]}" >"$log" 2>&1 &
      pids+=($!)
    done
    echo "== fuzzing ${#targets[@]} targets at once for ${seconds}s (logs in build-fuzz/logs/)"
    statuses=()
    for i in "${!targets[@]}"; do
      status=0
      wait "${pids[$i]}" || status=$?
      statuses+=("$status")
    done
    printf '%-24s %12s %9s %7s %8s %8s  %s\n' target inputs "inputs/s" cov ft corpus findings
    for i in "${!targets[@]}"; do
      summary "${targets[$i]}" "build-fuzz/logs/${targets[$i]}.log" "${statuses[$i]}"
    done
    for i in "${!targets[@]}"; do
      if [[ ${statuses[$i]} -ne 0 ]]; then
        report "${targets[$i]}" "build-fuzz/logs/${targets[$i]}.log" "${statuses[$i]}"
        failed=1
      fi
    done
    ;;
esac
exit "$failed"
