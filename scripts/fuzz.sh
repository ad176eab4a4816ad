#!/usr/bin/env bash
# Runs the libFuzzer targets that the fuzz preset builds (build/fuzz). For each target it first
# replays every input in fuzz/TARGET/regressions (inputs that once failed), then fuzzes for
# SECONDS, starting from the seeds in fuzz/TARGET/seeds and the corpus that earlier runs kept in
# build/fuzz/corpus/TARGET, and prints one line with the executions. JOBS processes (default 1)
# fuzz side by side.
#
#   scripts/fuzz.sh TARGET|all SECONDS [JOBS]
#
# A target is a folder fuzz/NAME/ holding seeds/ and regressions/, built as build/fuzz/fuzz/
# lumora_fuzz_NAME (fuzz/CMakeLists.txt). Extra libFuzzer options for it go in fuzz/NAME/options,
# one per line. An input that fails is kept as build/fuzz/artifacts/TARGET/crash-...; once the
# fault is fixed, copy it into fuzz/TARGET/regressions/ so that every make test replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS [JOBS]" >&2
    exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
[[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage
[[ "${3:-1}" =~ ^[0-9]+$ ]] && [ "${3:-1}" -gt 0 ] || usage
seconds=$2
jobs=${3:-1}

build=build/fuzz
targets=()
if [ "$1" = all ]; then
    for folder in fuzz/*/; do
        [ -d "$folder/seeds" ] && targets+=("$(basename "$folder")")
    done
else
    [ -d "fuzz/$1/seeds" ] || { echo "fuzz: no target fuzz/$1 (with seeds/)" >&2; exit 2; }
    targets=("$1")
fi

# Undefined behaviour stops the run (the build does not recover from it) with a stack.
export UBSAN_OPTIONS="print_stacktrace=1"

# Replays the inputs that once failed; each must now pass.
replay() {
    local binary=$1 target=$2 inputs=()
    while IFS= read -r -d '' input; do
        inputs+=("$input")
    done < <(find "fuzz/$target/regressions" -type f ! -name '.*' -print0 | sort -z)
    [ ${#inputs[@]} -gt 0 ] || return 0
    if ! "$binary" -runs=1 "${inputs[@]}" >"$build/logs/$target-regressions.log" 2>&1; then
        tail -n 40 "$build/logs/$target-regressions.log" >&2
        echo "fuzz $target: a regression input fails again (log: $build/logs/$target-regressions.log)" >&2
        return 1
    fi
    echo "fuzz $target: ${#inputs[@]} regression inputs replayed, all pass"
}

# Fuzzes for the given time in JOBS processes that share the corpus folder (each picks up what the
# others add), and reports the executions. Each process stops at its first failing input.
run() {
    local binary=$1 target=$2 corpus=$build/corpus/$2 artifacts=$build/artifacts/$2
    local options=() pids=() failed=0 job
    mkdir -p "$corpus" "$artifacts"
    rm -f "$build/logs/$target".*.log
    if [ -f "fuzz/$target/options" ]; then
        mapfile -t options < <(grep -v '^[[:space:]]*\(#\|$\)' "fuzz/$target/options")
    fi
    for ((job = 1; job <= jobs; job++)); do
        "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$corpus" "fuzz/$target/seeds" \
            >"$build/logs/$target.$job.log" 2>&1 &
        pids+=($!)
    done
    for ((job = 1; job <= jobs; job++)); do
        if ! wait "${pids[job - 1]}"; then
            tail -n 60 "$build/logs/$target.$job.log" >&2
            echo "fuzz $target: an input failed; it is kept in $artifacts/" \
                "(log: $build/logs/$target.$job.log)" >&2
            failed=1
        fi
    done
    [ $failed -eq 0 ] || return 1
    report "$target"
}

# One line: the executions of all processes, the time and the rate.
report() {
    local target=$1 executions elapsed
    executions=$(cat "$build/logs/$target".*.log |
        sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
    elapsed=$(cat "$build/logs/$target".*.log |
        sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' | sort -n | tail -n 1)
    elapsed=${elapsed:-$seconds}
    [ "$elapsed" -gt 0 ] || elapsed=1
    echo "fuzz $target: $executions executions in $elapsed s ($((executions / elapsed)) per" \
        "second, $jobs process(es)), corpus $(find "$build/corpus/$target" -type f | wc -l)" \
        "inputs (logs: $build/logs/$target.*.log)"
}

mkdir -p "$build/logs"
for target in "${targets[@]}"; do
    binary=$build/fuzz/lumora_fuzz_$target
    [ -x "$binary" ] || { echo "fuzz: $binary not built (cmake --build --preset fuzz)" >&2; exit 1; }
    replay "$binary" "$target"
    run "$binary" "$target"
done
