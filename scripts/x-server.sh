#!/usr/bin/env bash
# A private X server (Xvfb) for the player's tests and benchmark: it takes the first free display
# number, so several can run at once, and keeps its pid in the directory given.
#
#   scripts/x-server.sh start DIR [WIDTHxHEIGHT]   prints the display to use, like ":3"
#   scripts/x-server.sh stop DIR
set -euo pipefail

usage() {
    echo "usage: $0 start DIR [WIDTHxHEIGHT] | stop DIR" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$2
size=${3:-1920x1080}

case "$action" in
start)
    command -v Xvfb >/dev/null || { echo "x-server: Xvfb not found (scripts/install-deps.sh player)" >&2; exit 1; }
    mkdir -p "$dir"
    rm -f "$dir/display"
    # -displayfd: Xvfb writes the number it chose once it listens.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
    echo $! >"$dir/xvfb.pid"
    for _ in $(seq 100); do
        if [ -s "$dir/display" ]; then
            echo ":$(head -n 1 "$dir/display")"
            exit 0
        fi
        kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "x-server: Xvfb did not start (see $dir/xvfb.log)" >&2
    exit 1
    ;;
stop)
    [ -f "$dir/xvfb.pid" ] || exit 0
    pid=$(cat "$dir/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$dir/xvfb.pid"; exit 0; }
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
    ;;
*)
    usage
    ;;
esac
