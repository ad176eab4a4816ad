#!/usr/bin/env bash
# lumora under a real batch engine: a private one-node Slurm cluster (scripts/slurm-cluster.sh)
# runs an array job of 4 tasks, each rendering its shard of a list of 10 songs into one shared
# folder. Every output must be a valid video, rendered exactly once (the tasks' JSON events say
# so). Then one task is killed with SIGKILL mid-render and the array submitted again: every
# output valid, the finished ones skipped, nothing half-written and no leftover.
#
#   slurm_array_test.sh LUMORA SCRIPTS
set -euo pipefail
lumora=$(realpath "$1")
scripts=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
# shellcheck source=catalogue_lib.sh
. "$here/catalogue_lib.sh"

# Not root: skipped (77, ctest's skip), except in CI (CI=true), where every test must run.
if [ "$(id -u)" -ne 0 ]; then
    if [ "${CI:-}" = true ]; then
        echo "FAIL: the Slurm daemons run as root, and in CI this test must run" >&2
        exit 1
    fi
    echo "SKIP: the Slurm daemons run as root"
    exit 77
fi
work=$(mktemp -d /tmp/lumora-slurm-XXXXXX)
chmod 755 "$work"
cleanup() {
    "$scripts/slurm-cluster.sh" stop "$work/cluster" || true
    rm -rf "$work"
}
trap cleanup EXIT
eval "export $("$scripts/slurm-cluster.sh" start "$work/cluster" 4)"
cd "$work"

make_songs songs 10 2 >list.txt
mkdir logs pids
# The job as a user writes it: each task its shard of the list, its pid kept for the test.
cat >render.sbatch <<JOB
#!/bin/bash
#SBATCH --array=1-4
#SBATCH --output=$work/logs/%x-%a.out
#SBATCH --error=$work/logs/%x-%a.err
echo \$\$ >$work/pids/\$SLURM_JOB_NAME-\$SLURM_ARRAY_TASK_ID
exec "$lumora" render --inputs-from "\$LIST" --shard "\$SLURM_ARRAY_TASK_ID/4" \\
    -o "$work/\$SLURM_JOB_NAME/{index}-{name}.mp4" --preset ultrafast --progress json \\
    \$SIZE
JOB

# valid_all DIR: all 10 outputs are there and valid, nothing else is.
valid_all() {
    local dir=$1 i
    for i in $(seq 10); do
        valid_video "$dir/$i-song$i.mp4" || fail "$dir: place $i is not a valid video"
    done
    [ "$(ls -A "$dir" | wc -l)" -eq 10 ] || fail "$dir holds more than the outputs: $(ls -A "$dir")"
}

echo "== an array job of 4 tasks renders the list"
mkdir small
LIST=$work/list.txt SIZE="--size 64x48 --fps 10" sbatch --wait --job-name=small --chdir="$work" render.sbatch ||
    fail "the array job failed: $(cat logs/small-*.err)"
valid_all small
count_events "done" logs/small-*.err >done.txt
[ "$(wc -l <done.txt)" -eq 10 ] && awk '$1 != 1 { exit 1 }' done.txt ||
    fail "not every song rendered exactly once: $(cat done.txt)"
for task in 1 2 3 4; do
    events "logs/small-$task.err" | awk '$1 == "done" { print $2 % 4 }' | grep -vqx "$((task % 4))" &&
        fail "task $task rendered outside its shard"
done

echo "== one task killed mid-render, then the array submitted again"
# Songs long enough to be caught mid-render.
make_songs long 10 15 >long.txt
export LIST=$work/long.txt SIZE="--size 320x240 --fps 30"
mkdir big
sbatch --job-name=big --chdir="$work" render.sbatch >submitted.txt
job=$(awk '{ print $NF }' submitted.txt)
for _ in $(seq 600); do
    grep -q '"event":"progress"' logs/big-2.err 2>/dev/null && break
    sleep 0.05
done
grep -q '"event":"progress"' logs/big-2.err || fail "task 2 never made progress"
kill -KILL "$(cat pids/big-2)"
for _ in $(seq 1200); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(squeue -h -j "$job")" ] || fail "the array job did not end"
# What task 2 was rendering when it was killed is nowhere under its name.
killed=$(events logs/big-2.err | awk '$1 == "started" { s = $2 } $1 == "done" && $2 == s { s = "" } END { print s }')
[ -n "$killed" ] || fail "task 2 finished before it was killed"
ls big/"$killed"-* >/dev/null 2>&1 && fail "the killed render left big/$killed-*"
[ -n "$(find big -name ".$killed-*.part-*")" ] || fail "no leftover (the kill did not land mid-render)"
count_events "done" logs/big-*.err >first.txt
[ -s first.txt ] || fail "no song finished before the kill"
rm -f logs/big-*.err
sbatch --wait --job-name=big --chdir="$work" render.sbatch ||
    fail "the second array job failed: $(cat logs/big-*.err)"
valid_all big
count_events "done" logs/big-*.err >second.txt
# Each song done once over both runs; what the first run finished was skipped as existing.
sort -k2 first.txt second.txt | awk '{ n[$2] += $1 } END { for (s in n) if (n[s] != 1) exit 1; if (length(n) != 10) exit 1 }' ||
    fail "songs not rendered exactly once over both runs: $(cat first.txt second.txt)"
[ "$(events logs/big-*.err | awk '$1 == "skipped" && $4 == "exists"' | wc -l)" -eq "$(wc -l <first.txt)" ] ||
    fail "the finished songs were not skipped: $(cat logs/big-*.err)"
echo "PASS"
