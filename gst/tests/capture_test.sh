#!/usr/bin/env bash
# Capture: pulsesrc from the null sink's monitor of a private sound server (scripts/sound-server.sh)
# into the element draws the tone that paplay plays there: a loud tone lights far more rows than
# the flat traces of silence.
#
#   capture_test.sh GST_DRIVER
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
driver=$1

server="$work/sound"
stop_server() { "$LUMORA_SCRIPTS/sound-server.sh" stop "$server"; }
export "$("$LUMORA_SCRIPTS/sound-server.sh" start "$server")"
cleanup_hooks+=(stop_server)

ffmpeg -v error -f lavfi -i "aevalsrc=0.9*sin(2*PI*220*t):s=44100:d=6" \
    -ac 2 -c:a pcm_s16le "$work/tone.wav"
# About a second of capture, 120 rows.
capture() {
    "$driver" spread "pulsesrc device=lumora_null.monitor num-buffers=100 ! audioconvert ! lumora !
        video/x-raw,format=BGRx,width=160,height=120,framerate=30/1 ! appsink name=out sync=false" |
        sed -n 's/.*at most \([0-9]*\) rows lit/\1/p'
}

silent=$(capture)
[ -n "$silent" ] || fail "capturing silence drew nothing"
paplay "$work/tone.wav" &
player=$!
stop_player() { kill "$player" 2>/dev/null; wait "$player" 2>/dev/null; }
cleanup_hooks+=(stop_player)
sleep 0.5
tone=$(capture)
[ -n "$tone" ] || fail "capturing the tone drew nothing"
echo "capture: silence lights at most $silent rows, the tone $tone of 120"
[ "$silent" -le 12 ] || fail "silence lit $silent rows: the traces are not flat"
[ "$tone" -ge 20 ] || fail "the tone lit only $tone rows: it did not reach the element"
