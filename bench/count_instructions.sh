#!/bin/sh
# Instructions of the recalculation's phases, counted by callgrind (the machine's load does not
# touch them): a first pass that compiles every formula, the compiling alone, the file image's
# load with that first pass, and a later pass (the mean of ten), with the later pass split by
# function (self counts, per pass).
#   bench/count_instructions.sh [BUILD_DIR] [SHEET ...]   (sheets: mixed range_abs_sqrt
#   column_sums simple_references; default mixed)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sheets=${*:-mixed}
cmake --build "$build" --target bench_pass_instructions >/dev/null
program="$build/bench/bench_pass_instructions"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# count SHEET PHASE FUNCTION: the instructions collected inside FUNCTION.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/$1.$2.$3" "--toggle-collect=*$3*" \
        "$program" "$1" "$2" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

for sheet in $sheets; do
    first=$(count "$sheet" first MeasuredFirstPass)
    compile=$(count "$sheet" first CompileFormula)
    load=$(count "$sheet" load MeasuredLoadAndFirstPass)
    steady=$(count "$sheet" steady MeasuredSteadyPasses)
    echo "$sheet: first pass $first, compiling $compile, load + first pass $load," \
        "later pass $((steady / 10)) instructions"
    callgrind_annotate --threshold=98 "$out/$sheet.steady.MeasuredSteadyPasses" 2>/dev/null |
        awk '/^ *[0-9,]+ +\(/ && !/PROGRAM TOTALS/ {
                 n = $1; gsub(",", "", n); name = $0; sub(/^ *[0-9,]+ +\([ 0-9.%]+\) +/, "", name)
                 sub(/ \[.*$/, "", name); gsub(/\(anonymous namespace\)::/, "", name)
                 sub(/\(.*$/, "", name); sub(/^.*\/src\//, "", name)
                 printf "    %10d  %s\n", n / 10, name }' | head -15
done
