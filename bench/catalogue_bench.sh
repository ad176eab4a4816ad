#!/usr/bin/env bash
# Files per hour for a catalogue: SONGS (20) generated songs of SECONDS (60) rendered at SIZE
# (1280x720, 60 fps, H.264) by one lumora with --jobs 1 and --jobs 2, and by two Slurm array
# tasks (a private one-node cluster, scripts/slurm-cluster.sh, as root) each taking its shard of
# the list. Then what the engine itself adds per file: from sbatch to the task's "started" event
# against the same from a direct start, for a one-frame render, the median of RUNS (7).
#
#   bench/catalogue_bench.sh [LUMORA]     (make bench-catalogue)
set -euo pipefail
root=$(dirname "$(realpath "$0")")/..
lumora=$(realpath "${1:-$root/build/default/lumora}")
songs=${SONGS:-20}
seconds=${SECONDS_EACH:-60}
size=${SIZE:-1280x720}
runs=${RUNS:-7}
# shellcheck source=../host/tests/catalogue/catalogue_lib.sh
. "$root/host/tests/catalogue/catalogue_lib.sh"

work=$(mktemp -d /tmp/lumora-catalogue-bench-XXXXXX)
chmod 755 "$work"
cleanup() {
    "$root/scripts/slurm-cluster.sh" stop "$work/cluster" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
echo "making $songs songs of $seconds s..."
make_songs songs "$songs" "$seconds" >list.txt

now() { date +%s.%N; }
per_hour() { python3 -c "print(f'{$songs / ($2 - $1) * 3600:.0f}')"; }

# The files per hour, and the minutes of song per hour (to compare runs with other SECONDS_EACH).
report() {
    printf '%-22s %8.1f s  %6s files/hour  %6s song-minutes/hour\n' "$1" \
        "$(python3 -c "print($3 - $2)")" "$(per_hour "$2" "$3")" \
        "$(python3 -c "print(f'{$songs * $seconds / 60 / ($3 - $2) * 3600:.0f}')")"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for jobs in 1 2; do
    rm -rf out && mkdir out
    start=$(now)
    "$lumora" render --inputs-from list.txt -o 'out/{index}-{name}.mp4' --size "$size" \
        --jobs "$jobs" >/dev/null
    report "lumora --jobs $jobs" "$start" "$(now)"
done

eval "export $("$root/scripts/slurm-cluster.sh" start "$work/cluster" 2)"
cat >render.sbatch <<JOB
#!/bin/bash
#SBATCH --output=/dev/null
#SBATCH --error=$work/%x-%a.jsonl
exec "$lumora" render --inputs-from $work/list.txt --shard "\$SLURM_ARRAY_TASK_ID/2" \\
    -o "$work/out/{index}-{name}.mp4" --size $size --progress json
JOB
rm -rf out && mkdir out
start=$(now)
sbatch --wait --array=1-2 --job-name=shards --chdir="$work" render.sbatch >/dev/null
report "Slurm, 2 array tasks" "$start" "$(now)"
[ "$(count_events "done" shards-*.jsonl | wc -l)" -eq "$songs" ] || fail "Slurm did not render every song"

# One frame of the first song: submission (or start) to lumora's "started" event.
first=$(head -n 1 list.txt)
cat >one.sbatch <<JOB
#!/bin/bash
#SBATCH --output=/dev/null
#SBATCH --error=$work/one.jsonl
exec "$lumora" render "$first" -f null --duration 0.01 --size 64x48 --progress json
JOB
started_after() {
    python3 -c "import json,sys; print(next(json.loads(l)['time'] for l in open('$1') if '\"started\"' in l) - $2)"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for _ in $(seq "$runs"); do
    start=$(now)
    "$lumora" render "$first" -f null --duration 0.01 --size 64x48 --progress json 2>direct.jsonl
    started_after direct.jsonl "$start" >>direct.txt
    rm -f one.jsonl
    start=$(now)
    sbatch --wait --job-name=one --chdir="$work" one.sbatch >/dev/null
    started_after one.jsonl "$start" >>slurm.txt
done
direct=$(median <direct.txt)
slurm=$(median <slurm.txt)
printf 'start to "started": direct %.3f s, through sbatch %.3f s: Slurm adds %.3f s a file\n' \
    "$direct" "$slurm" "$(python3 -c "print($slurm - $direct)")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
