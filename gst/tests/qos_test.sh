#!/usr/bin/env bash
# Quality of service: behind a sink too slow for the frame rate (identity sleeps 40 ms a frame
# before a synchronising fakesink, at 60 frames a second), the element skips the frames that
# would arrive too late, posts a QoS message for each (gst-launch-1.0 -m prints them), and the
# sink receives fewer frames: exactly those that the messages do not count as dropped. Behind a
# sink that does not synchronise (and so sends no QoS events), every frame arrives and no message
# comes.
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"

# Two seconds: 120 frames at 60 fps.
ffmpeg -v error -f lavfi -i "sine=frequency=300:sample_rate=44100:duration=2" -ac 2 \
    -c:a pcm_s16le "$work/song.wav"
frames=120

# name | what follows the element's caps | skips frames
cases=(
    "too slow|identity sleep-time=40000 ! fakesink name=out sync=true qos=true silent=false|yes"
    "no QoS events|identity sleep-time=40000 ! fakesink name=out sync=false qos=true silent=false|no"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name tail skips <<<"$case"
    # shellcheck disable=SC2086
    gst-launch-1.0 -m -v filesrc location="$work/song.wav" ! wavparse ! audioconvert ! \
        lumora ! video/x-raw,width=160,height=120,framerate=60/1 ! $tail \
        >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; fail "$name: gst-launch-1.0 failed"; }
    received=$(grep -c '^/GstPipeline:pipeline0/GstFakeSink:out: last-message = chain' \
        "$work/out.txt" || true)
    grep 'from element "lumora0" (qos)' "$work/out.txt" >"$work/qos.txt" || true
    messages=$(wc -l <"$work/qos.txt")
    last=$(tail -n 1 "$work/qos.txt")
    processed=$(sed -n 's/.*processed=(guint64)\([0-9]*\).*/\1/p' <<<"$last")
    dropped=$(sed -n 's/.*dropped=(guint64)\([0-9]*\).*/\1/p' <<<"$last")
    echo "qos: $name: $received of $frames frames reached the sink; $messages QoS messages," \
        "the last: ${processed:-0} processed, ${dropped:-0} dropped"
    if [ "$skips" = yes ]; then
        [ "$messages" -gt 0 ] || fail "$name: the element posted no QoS message"
        grep -q 'format=(GstFormat)buffers' <<<"$last" ||
            { echo "$last" >&2; fail "$name: the QoS message counts no buffers"; }
        [ "$dropped" -eq "$messages" ] || fail "$name: $messages messages for $dropped frames skipped"
        [ "$received" -le $((frames * 3 / 4)) ] ||
            fail "$name: $received of $frames frames reached the slow sink"
        # Every frame is either sent or counted as skipped; the last message was posted before
        # the frames after it were sent.
        [ $((received + dropped)) -eq "$frames" ] ||
            fail "$name: $received frames received and $dropped skipped make no $frames"
        [ "$processed" -le "$received" ] || fail "$name: $processed processed, $received received"
    else
        [ "$messages" -eq 0 ] || { cat "$work/qos.txt" >&2; fail "$name: the element skipped frames"; }
        [ "$received" -eq "$frames" ] || fail "$name: $received of $frames frames arrived"
    fi
done
