#!/usr/bin/env bash
# A private PulseAudio daemon for the player's tests and benchmark, with a null sink as its
# default output (so the null sink's monitor is the default output's monitor). Everything it
# keeps lives in the directory given; clients reach it through the PULSE_SERVER it prints. It runs
# as root too (as CI does): it warns that it is not meant to, and works.
#
#   scripts/sound-server.sh start DIR   prints PULSE_SERVER=unix:DIR/native
#   scripts/sound-server.sh stop DIR    ends it and waits until it has gone
#   scripts/sound-server.sh kill DIR    kills it at once (SIGKILL), as a crash would
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|kill DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")

pid_of() {
    cat "$dir/runtime/pid" 2>/dev/null || true
}

wait_gone() {
    local pid=$1
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

case "$action" in
start)
    command -v pulseaudio >/dev/null || { echo "sound-server: pulseaudio not found (scripts/install-deps.sh player)" >&2; exit 1; }
    mkdir -p "$dir/runtime" "$dir/home"
    chmod 700 "$dir/runtime"
    # A private home, runtime and state: nothing of a desktop's own sound server is touched.
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/runtime" \
        PULSE_STATE_PATH="$dir/home" DBUS_SESSION_BUS_ADDRESS=disabled: \
        pulseaudio --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 -n \
        --high-priority=no --realtime=no --disallow-exit=no \
        --log-target="file:$dir/pulseaudio.log" \
        --load="module-null-sink sink_name=lumora_null" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        </dev/null
    for _ in $(seq 100); do
        if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
            echo "PULSE_SERVER=unix:$dir/native"
            exit 0
        fi
        sleep 0.1
    done
    echo "sound-server: PulseAudio did not start (see $dir/pulseaudio.log)" >&2
    exit 1
    ;;
stop | kill)
    pid=$(pid_of)
    [ -n "$pid" ] || exit 0
    if [ "$action" = kill ]; then
        kill -9 "$pid" 2>/dev/null || true
    else
        kill "$pid" 2>/dev/null || true
    fi
    wait_gone "$pid" || { kill -9 "$pid" 2>/dev/null || true; wait_gone "$pid" || true; }
    rm -f "$dir/runtime/pid" "$dir/native"
    ;;
*)
    usage
    ;;
esac
