#!/usr/bin/env bash
# A private one-node Slurm cluster for the catalogue tests and benchmark: munged with its own key,
# socket and pid file, slurmctld and slurmd from Debian's slurm-wlm, all configured, logging and
# keeping their state in the folder given. It listens on two free loopback ports, needs no
# systemd and no cgroups (proctrack/linuxproc, task/none), and runs as root (slurmd starts the
# jobs' processes). Clients reach it through the SLURM_CONF it prints.
#
#   scripts/slurm-cluster.sh start DIR [CPUS]   prints SLURM_CONF=DIR/slurm.conf; CPUS (4) is how
#                                               many one-CPU tasks run at once
#   scripts/slurm-cluster.sh stop DIR           cancels the jobs left, ends the daemons and waits
#                                               until they have gone
set -euo pipefail

usage() {
    echo "usage: $0 start DIR [CPUS] | stop DIR" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$(realpath -m "$2")
cpus=${3:-4}

wait_gone() {
    local pid=$1
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

stop_pid_file() {
    local file=$1 pid
    pid=$(cat "$file" 2>/dev/null || true)
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait_gone "$pid" || { kill -9 "$pid" 2>/dev/null || true; wait_gone "$pid" || true; }
    rm -f "$file"
}

# The slurmstepd processes of this cluster's slurmd (they carry its SLURM_CONF), each with what it
# runs, by pid.
steps_left() {
    local step
    for step in $(pgrep -x slurmstepd || true); do
        if tr '\0' '\n' <"/proc/$step/environ" 2>/dev/null |
            grep -qxF "SLURM_CONF=$dir/slurm.conf"; then
            with_children "$step"
        fi
    done
}
with_children() {
    local child
    echo "$1"
    for child in $(pgrep -P "$1" || true); do with_children "$child"; done
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$action" in
start)
    for program in munged slurmctld slurmd sbatch; do
        command -v "$program" >/dev/null || {
            echo "slurm-cluster: $program not found (scripts/install-deps.sh catalogue)" >&2
            exit 1
        }
    done
    [ "$(id -u)" -eq 0 ] || { echo "slurm-cluster: slurmd starts jobs as their user: run as root" >&2; exit 1; }
    mkdir -p "$dir/state" "$dir/spool" "$dir/log"
    # munged wants its key readable by its user only, and the folder of its socket reachable.
    chmod 755 "$dir"
    head -c 1024 /dev/urandom >"$dir/munge.key"
    chmod 400 "$dir/munge.key"
    munged --force --socket="$dir/munge.sock" --key-file="$dir/munge.key" \
        --pid-file="$dir/munged.pid" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munged.seed"
    ctld_port=$(free_port)
    slurmd_port=$(free_port)
    while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done
    cat >"$dir/slurm.conf" <<CONF
ClusterName=lumora
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge.sock
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SwitchType=switch/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=2
MinJobAge=600
PlugStackConfig=$dir/plugstack.conf
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=lumora Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
    : >"$dir/plugstack.conf"
    export SLURM_CONF="$dir/slurm.conf"
    slurmctld -f "$SLURM_CONF" -i
    slurmd -f "$SLURM_CONF" -N localhost
    for _ in $(seq 150); do
        if sinfo -h -o '%T' 2>/dev/null | grep -qx idle; then
            echo "SLURM_CONF=$SLURM_CONF"
            exit 0
        fi
        sleep 0.2
    done
    echo "slurm-cluster: the node did not come up (see $dir/log)" >&2
    sinfo >&2 || true
    tail -n 5 "$dir"/log/*.log >&2 || true
    exit 1
    ;;
stop)
    # Jobs still queued or running (a test that failed midway) are cancelled while the daemons
    # can still end them: a slurmstepd outlives slurmd, waiting for it, and its job runs on.
    ctld=$(cat "$dir/slurmctld.pid" 2>/dev/null || true)
    if [ -f "$dir/slurm.conf" ] && [ -n "$ctld" ] && kill -0 "$ctld" 2>/dev/null; then
        export SLURM_CONF="$dir/slurm.conf"
        jobs=$(squeue -h -o %A 2>/dev/null || true)
        if [ -n "$jobs" ]; then
            # shellcheck disable=SC2086 # one job id a word
            scancel $jobs 2>/dev/null || true
            for _ in $(seq 100); do
                [ -n "$(squeue -h 2>/dev/null)" ] || break
                sleep 0.1
            done
        fi
    fi
    stop_pid_file "$dir/slurmd.pid"
    stop_pid_file "$dir/slurmctld.pid"
    stop_pid_file "$dir/munged.pid"
    rm -f "$dir/munge.sock" "$dir/munge.sock.lock"
    # What a cancel could not end (the daemons were gone already) is ended here.
    left=$(steps_left)
    # shellcheck disable=SC2086 # one pid a word
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
    ;;
*)
    usage
    ;;
esac
