#!/usr/bin/env bash
# GStreamer's leaks tracer over a minute of sound (run with sync=false, so it takes seconds):
# decoding, the element and its buffers leave no object alive at the end. The tracer must be
# seen running (its record classes in the log), so a missing tracer cannot pass for no leak.
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"

ffmpeg -v error -f lavfi -i "sine=frequency=300:sample_rate=22050:duration=60" -ac 2 \
    -c:a pcm_s16le "$work/minute.wav"
GST_TRACERS=leaks GST_DEBUG=GST_TRACER:7 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -q \
    filesrc location="$work/minute.wav" ! decodebin ! audioconvert ! lumora trail=fade ! \
    video/x-raw,width=160,height=120,framerate=30/1 ! fakesink sync=false \
    >"$work/out.txt" 2>"$work/trace.txt" || { cat "$work/out.txt" "$work/trace.txt" >&2; fail "the pipeline failed"; }
grep -q 'object-alive\.class' "$work/trace.txt" || fail "the leaks tracer did not run"
if grep -E '(object|ref)-alive, type-name=\(string\)[^%]' "$work/trace.txt" >&2; then
    fail "objects leaked (above)"
fi
echo "leaks: none in a minute of sound"
