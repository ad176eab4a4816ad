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

# wait_until SECONDS STEP COMMAND...: true as soon as COMMAND is, trying it every STEP seconds;
# false once it has failed for SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1)) step=$2
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep "$step"
    done
}
# array_ended JOB: no task of JOB is pending, running or completing.
array_ended() { [ -z "$(squeue -h -j "$1")" ]; }
# task_states JOB: "TASK STATE EXIT" for each task of JOB, as slurmctld keeps them (MinJobAge).
task_states() {
    scontrol -o show job "$1" | awk '{
        for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        print v["ArrayTaskId"], v["JobState"], v["ExitCode"] }' | sort -n
}
# submit NAME: render.sbatch submitted as job NAME; prints the job's id.
submit() {
    sbatch --parsable --job-name="$1" --chdir="$work" render.sbatch || fail "sbatch refused job $1"
}
# run_array NAME: render.sbatch as job NAME, waited for here: sbatch --wait looks at a job 2, 10
# and 42 s after submitting it (a job of 12 s is waited for 42 s). Fails unless its 4 tasks
# completed.
run_array() {
    local name=$1 job
    job=$(submit "$name")
    wait_until 300 0.2 array_ended "$job" ||
        fail "the array job $name did not end in 300 s: $(task_states "$job")"
    task_states "$job" | awk '$2 != "COMPLETED" { bad = 1 } END { exit bad || NR != 4 }' ||
        fail "the array job $name failed: $(task_states "$job"); $(cat logs/"$name"-*.err)"
}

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
LIST=$work/list.txt SIZE="--size 64x48 --fps 10" run_array small
valid_all small
count_events "done" logs/small-*.err >done.txt
[ "$(wc -l <done.txt)" -eq 10 ] && awk '$1 != 1 { exit 1 }' done.txt ||
    fail "not every song rendered exactly once: $(cat done.txt)"
for task in 1 2 3 4; do
    events "logs/small-$task.err" | awk '$1 == "done" { print $2 % 4 }' | grep -vqx "$((task % 4))" &&
        fail "task $task rendered outside its shard"
done

echo "== one task killed mid-render, then the array submitted again"
# Task 2 is caught in its first song (place 2), so that song lasts 3 minutes: its render takes
# seconds even on an idle core, and goes on well past its first progress event, which comes a
# second into the render. The other songs stay at 15 seconds, which a core renders in under one,
# maybe without any progress event.
make_songs long 10 15 >long.txt
make_song "$(sed -n 2p long.txt)" 2 180
export LIST=$work/long.txt SIZE="--size 320x240 --fps 30"
mkdir big
job=$(submit big)
# The task runs once its script has kept its pid; then it renders, and reports progress.
wait_until 120 0.05 test -s pids/big-2 ||
    fail "task 2 did not start in 120 s: $(squeue -h -r -j "$job" -o '%i %T %r' 2>&1)"
progressed_or_done() { grep -q '"event":"\(progress\|done\)"' logs/big-2.err 2>/dev/null; }
wait_until 120 0.05 progressed_or_done ||
    fail "task 2 made no progress in 120 s of running: $(cat logs/big-2.err 2>&1)"
grep -q '"event":"progress"' logs/big-2.err ||
    fail "task 2 rendered its first song without a progress event: $(cat logs/big-2.err)"
kill -KILL "$(cat pids/big-2)"
wait_until 120 0.2 array_ended "$job" || fail "the array job did not end: $(task_states "$job")"
# What task 2 was rendering when it was killed is nowhere under its name.
killed=$(events logs/big-2.err | awk '$1 == "started" { s = $2 } $1 == "done" && $2 == s { s = "" } END { print s }')
[ -n "$killed" ] || fail "task 2 finished before it was killed"
ls big/"$killed"-* >/dev/null 2>&1 && fail "the killed render left big/$killed-*"
[ -n "$(find big -name ".$killed-*.part-*")" ] || fail "no leftover (the kill did not land mid-render)"
count_events "done" logs/big-*.err >first.txt
[ -s first.txt ] || fail "no song finished before the kill"
rm -f logs/big-*.err
run_array big
valid_all big
count_events "done" logs/big-*.err >second.txt
# Each song done once over both runs; what the first run finished was skipped as existing.
sort -k2 first.txt second.txt | awk '{ n[$2] += $1 } END { for (s in n) if (n[s] != 1) exit 1; if (length(n) != 10) exit 1 }' ||
    fail "songs not rendered exactly once over both runs: $(cat first.txt second.txt)"
[ "$(events logs/big-*.err | awk '$1 == "skipped" && $4 == "exists"' | wc -l)" -eq "$(wc -l <first.txt)" ] ||
    fail "the finished songs were not skipped: $(cat logs/big-*.err)"
echo "PASS"
