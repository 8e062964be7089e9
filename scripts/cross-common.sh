# shellcheck shell=bash
# Shared by the scripts that try other processors' builds beside this machine's (sourced).

# The inputs differential_dump reads besides its own: the sheet files and formula texts of the
# fuzz corpora.
differential_inputs=(fuzz/seeds/sheet_file fuzz/corpus/sheet_file fuzz/seeds/in_place_save
                     fuzz/corpus/in_place_save fuzz/seeds/evaluator fuzz/corpus/evaluator)

# compare_dumps NATIVE_BUILD NAME COMMAND...: differential_dump's output of this machine's build
# and of COMMAND (the other build's differential_dump, with its emulator) compared byte for byte.
compare_dumps() {
  local native=$1 name=$2 work status=0
  shift 2
  echo "== differential check, $(uname -m) against $name"
  work=$(mktemp -d)
  "$native/tests/differential_dump" "${differential_inputs[@]}" >"$work/native.txt"
  "$@" "${differential_inputs[@]}" >"$work/other.txt"
  if cmp -s "$work/native.txt" "$work/other.txt"; then
    echo "identical: $(wc -l <"$work/native.txt") results"
  else
    echo "differential check: the results differ (native <, $name >):" >&2
    diff "$work/native.txt" "$work/other.txt" | head -20 >&2
    status=1
  fi
  rm -rf "$work"
  return "$status"
}

# The unit tests qemu's user mode cannot run, as a ctest -E pattern (the reasons are in the file).
qemu_left_out_tests() {
  grep -v '^#' scripts/qemu-left-out-tests.txt | paste -sd '|'
}

# replay_fuzz_corpora BUILD SKIP [EMULATOR...]: the fuzz targets' seeds and kept corpora run
# through BUILD's replay programs (-DTAVLEKALK_FUZZ_REPLAY=ON), all but the target SKIP.
replay_fuzz_corpora() {
  local build=$1 skip=$2 source name inputs d
  shift 2
  for source in fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    [[ $name == replay_main || $name == "$skip" ]] && continue
    inputs=()
    for d in "fuzz/seeds/$name" "fuzz/corpus/$name"; do [[ -d $d ]] && inputs+=("$d"); done
    "$@" "$build/fuzz/replay_$name" "${inputs[@]}"
  done
}
