#!/usr/bin/env bash
# The element draws exactly what `lumora render` draws: the same 16-bit WAV through
# filesrc ! decodebin ! audioconvert ! lumora ! pngenc ! multifilesink and through
# lumora render -f png gives the same number of frames and the same pixels in each, at several
# sizes, frame rates, sample rates, channel counts, trails, sample mappings and programmes,
# with "toggle" emitted mid-stream (gst_driver) against --toggle-at.
#
#   frames_test.sh GST_DRIVER
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
driver=$1

# Sound with sharp attacks: a tone gated on and off, a square wave, a click; stereo at 44.1 kHz
# and mono at 22.05 kHz, 16-bit.
ffmpeg -v error -f lavfi -i \
    "aevalsrc=0.9*sin(2*PI*440*t)*gt(mod(t\,0.2)\,0.1)|0.6*sgn(sin(2*PI*97*t))+0.3*lt(mod(t\,0.25)\,0.002):s=44100:d=0.8" \
    -c:a pcm_s16le "$work/stereo.wav"
ffmpeg -v error -f lavfi -i "aevalsrc=0.8*sin(2*PI*(200+800*t)*t)*gt(mod(t\,0.3)\,0.05):s=22050:d=0.7" \
    -c:a pcm_s16le "$work/mono.wav"

# Decodes a PNG sequence (files 00001.png on) into one file of RGB bytes.
decode() {
    gst-launch-1.0 -q multifilesrc location="$1/%05d.png" start-index=1 \
        caps=image/png,framerate=1/1 ! pngdec ! videoconvert ! video/x-raw,format=RGB ! \
        filesink location="$2" || fail "cannot decode the frames in $1"
}

# name | wav | WxH | fps | element properties | render options | toggle after N frames (-1: no)
cases=(
    "small 30 fps|stereo|96x64|30/1|||-1"
    "wide 24 fps|stereo|160x90|24/1|||-1"
    "mono, fade, signed|mono|96x64|25/1|trail=fade samples=signed|--trail fade --samples signed|-1"
    "keep, 29.97 fps|stereo|120x72|30000/1001|trail=keep|--trail keep|-1"
    "palette from the start|stereo|160x90|30/1|programme=palette|--toggle-at 0|-1"
    "toggle after frame 7|stereo|96x64|30/1||--toggle-at 0.23333|7"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name wav size fps props options toggle <<<"$case"
    width=${size%x*}
    height=${size#*x}
    dir="$work/case"
    rm -rf "$dir"
    mkdir -p "$dir/render" "$dir/gst"
    # shellcheck disable=SC2086
    "$LUMORA_PROGRAM" render "$work/$wav.wav" -f png -o "$dir/render/%05d.png" --size "$size" \
        --fps "$fps" $options >/dev/null || fail "$name: lumora render failed"
    pipeline="filesrc location=$work/$wav.wav ! decodebin ! audioconvert ! lumora name=vis $props !
        video/x-raw,width=$width,height=$height,framerate=$fps ! videoconvert ! pngenc !
        multifilesink index=1 location=$dir/gst/%05d.png"
    if [ "$toggle" -ge 0 ]; then
        "$driver" toggle "$pipeline" "$toggle" || fail "$name: the pipeline failed"
    else
        # shellcheck disable=SC2086
        gst-launch-1.0 -q $pipeline >"$dir/launch.log" 2>&1 ||
            { cat "$dir/launch.log" >&2; fail "$name: gst-launch-1.0 failed"; }
    fi
    rendered=$(find "$dir/render" -name '*.png' | wc -l)
    drawn=$(find "$dir/gst" -name '*.png' | wc -l)
    [ "$rendered" -gt 0 ] && [ "$rendered" -eq "$drawn" ] ||
        fail "$name: lumora render wrote $rendered frames, the element $drawn"
    decode "$dir/render" "$dir/render.rgb"
    decode "$dir/gst" "$dir/gst.rgb"
    [ "$(stat -c %s "$dir/render.rgb")" -eq $((rendered * width * height * 3)) ] ||
        fail "$name: the decoded frames have the wrong size"
    if ! cmp -s "$dir/render.rgb" "$dir/gst.rgb"; then
        frame=$(($(cmp "$dir/render.rgb" "$dir/gst.rgb" | awk '{print $5}' | tr -d ,) / (width * height * 3) + 1))
        fail "$name: frame $frame differs from lumora render's"
    fi
    # The toggle must have changed something: the same render without it differs.
    if [ -n "$options" ] && [[ "$options" == *toggle* ]]; then
        mkdir -p "$dir/plain"
        "$LUMORA_PROGRAM" render "$work/$wav.wav" -f png -o "$dir/plain/%05d.png" \
            --size "$size" --fps "$fps" >/dev/null
        decode "$dir/plain" "$dir/plain.rgb"
        ! cmp -s "$dir/plain.rgb" "$dir/gst.rgb" || fail "$name: the toggle changed no frame"
    fi
    echo "frames: $name: $drawn frames equal"
done

# The ways a frame reaches the output. Into buffers of the element's own pool, where downstream
# offers none (filesink) or offers only ordinary memory (videoconvert): with the clear trail most
# frames are written by replacing the last frame's marks (the element counts them in a debug
# line), with the others whole. Into buffers of downstream's pool where it offers a pool of a type
# of its own (as a window or a device does; gst_driver pool makes one): whole frames. Each gives
# render's frames.
for trail in clear fade; do
    mkdir -p "$work/$trail"
    "$LUMORA_PROGRAM" render "$work/stereo.wav" -f png -o "$work/$trail/%05d.png" --size 100x66 \
        --fps 30/1 --trail "$trail" >/dev/null || fail "paths: lumora render failed"
    decode "$work/$trail" "$work/$trail.rgb"
done
# Converts raw BGRx frames of 100x66 into RGB bytes.
to_rgb() {
    gst-launch-1.0 -q filesrc location="$1" ! rawvideoparse format=bgrx width=100 height=66 \
        framerate=30/1 ! videoconvert ! video/x-raw,format=RGB ! filesink location="$2" ||
        fail "cannot convert the raw frames in $1"
}
raw="filesink name=out location=$work/path.bgrx"
converted="videoconvert ! video/x-raw,format=RGB ! filesink name=out location=$work/path.rgb"
# name | trail | run by | whose pool | frames by marks (most: at least half) | tail after the caps
paths=(
    "no pool offered, clear|clear|gst-launch-1.0|our own|most|$raw"
    "no pool offered, fade|fade|gst-launch-1.0|our own|0|$raw"
    "videoconvert's ordinary pool, clear|clear|gst-launch-1.0|our own|most|$converted"
    "videoconvert's ordinary pool, fade|fade|gst-launch-1.0|our own|0|$converted"
    "a pool of downstream's own, clear|clear|$driver pool|downstream's|0|$raw"
)
for path in "${paths[@]}"; do
    IFS='|' read -r name trail runner pool marks tail <<<"$path"
    rm -f "$work/path.rgb" "$work/path.bgrx"
    pipeline="filesrc location=$work/stereo.wav ! decodebin ! audioconvert ! lumora trail=$trail !
        video/x-raw,width=100,height=66,framerate=30/1 ! $tail"
    if [ "$runner" = gst-launch-1.0 ]; then
        # shellcheck disable=SC2086
        GST_DEBUG=lumora:4 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -q $pipeline >"$work/path.log" 2>&1 ||
            { cat "$work/path.log" >&2; fail "$name: gst-launch-1.0 failed"; }
    else
        # shellcheck disable=SC2086
        GST_DEBUG=lumora:4 GST_DEBUG_NO_COLOR=1 $runner "$pipeline" >"$work/path.log" 2>&1 ||
            { cat "$work/path.log" >&2; fail "$name: $runner failed"; }
    fi
    grep -q "output buffers from $pool pool" "$work/path.log" ||
        { cat "$work/path.log" >&2; fail "$name: the element did not take $pool pool"; }
    read -r by_marks whole < <(sed -n \
        's/.* \([0-9]*\) frames written by replacing marks, \([0-9]*\) whole.*/\1 \2/p' "$work/path.log")
    [ -n "$by_marks" ] || { cat "$work/path.log" >&2; fail "$name: the element did not count its frames"; }
    if [ "$marks" = most ]; then
        [ "$by_marks" -ge "$whole" ] ||
            fail "$name: only $by_marks frames by replacing marks, $whole whole"
    else
        [ "$by_marks" -eq "$marks" ] || fail "$name: $by_marks frames by replacing marks"
    fi
    if [ -f "$work/path.bgrx" ]; then
        to_rgb "$work/path.bgrx" "$work/path.rgb"
    fi
    cmp -s "$work/$trail.rgb" "$work/path.rgb" || fail "$name: the frames differ from lumora render's"
    echo "frames: $name: equal; $by_marks frames by replacing marks, $whole whole"
done

# I420, which the element gives where downstream prefers it (an encoder's format, behind
# videoconvert too, which then passes the frames through): converted as lumora render converts
# for its encoders. Into a pool of downstream's own every frame is converted whole; into the
# element's own buffers only the 2x2 blocks of two frames' marks are converted again. Both give
# the same bytes.
# 96 columns: rows without padding (GStreamer's I420 rows are a multiple of 4 bytes).
i420="video/x-raw,width=96,height=66,framerate=30/1,format=I420"
# name | run by | whose pool | frames by marks | tail after the element
ways=(
    "whole|$driver pool|downstream's|0|$i420 ! filesink name=out location=$work/whole.i420"
    "by marks|gst-launch-1.0|our own|most|$i420 ! filesink location=$work/marks.i420"
    "by marks behind videoconvert|gst-launch-1.0|our own|most|video/x-raw,width=96,height=66,framerate=30/1 ! videoconvert name=convert ! video/x-raw,format=I420 ! filesink location=$work/converted.i420"
)
for way in "${ways[@]}"; do
    IFS='|' read -r name runner pool marks tail <<<"$way"
    pipeline="filesrc location=$work/stereo.wav ! decodebin ! audioconvert ! lumora ! $tail"
    if [ "$runner" = gst-launch-1.0 ]; then
        # shellcheck disable=SC2086
        GST_DEBUG=lumora:4 GST_DEBUG_NO_COLOR=1 gst-launch-1.0 -q $pipeline \
            >"$work/i420.log" 2>&1 || { cat "$work/i420.log" >&2; fail "I420 $name: gst-launch-1.0 failed"; }
    else
        # shellcheck disable=SC2086
        GST_DEBUG=lumora:4 GST_DEBUG_NO_COLOR=1 $runner "$pipeline" >"$work/i420.log" 2>&1 ||
            { cat "$work/i420.log" >&2; fail "I420 $name: $runner failed"; }
    fi
    grep -q "output buffers from $pool pool" "$work/i420.log" ||
        fail "I420 $name: the element did not take $pool pool"
    grep -q 'video caps video/x-raw,.*format=(string)I420' "$work/i420.log" ||
        fail "I420 $name: the element did not give I420"
    read -r by_marks whole < <(sed -n \
        's/.* \([0-9]*\) frames written by replacing marks, \([0-9]*\) whole.*/\1 \2/p' "$work/i420.log")
    if [ "$marks" = most ]; then
        [ "${by_marks:-0}" -ge "${whole:-0}" ] ||
            fail "I420 $name: only ${by_marks:-0} frames by replacing marks, ${whole:-0} whole"
    else
        [ "${by_marks:-1}" -eq 0 ] || fail "I420 $name: ${by_marks:-?} frames by replacing marks"
    fi
    echo "frames: I420 $name: $by_marks frames by replacing marks, $whole whole"
done
[ "$(stat -c %s "$work/whole.i420")" -eq $((24 * 96 * 66 * 3 / 2)) ] ||
    fail "I420: $(stat -c %s "$work/whole.i420") bytes, not 24 frames of 96x66"
cmp -s "$work/whole.i420" "$work/marks.i420" ||
    fail "I420: the frames by their marks' blocks differ from the frames converted whole"
cmp -s "$work/whole.i420" "$work/converted.i420" ||
    fail "I420: the frames behind videoconvert differ from the frames converted whole"
echo "frames: I420 whole and by marks: equal"

# Downstream may draw into a buffer in place before it comes back to the pool: timeoverlay does,
# with a text that changes every frame. The element must not take such a buffer for its own
# frame. Against the same overlay drawn on copies (behind a tee, which leaves the element's
# buffers untouched).
launch_overlay() {
    gst-launch-1.0 -q filesrc location="$work/stereo.wav" ! decodebin ! audioconvert ! lumora ! \
        video/x-raw,width=100,height=66,framerate=30/1 ! "$@" || fail "overlay: gst-launch-1.0 failed"
}
launch_overlay timeoverlay font-desc="Sans 20" ! filesink location="$work/in-place.bgrx"
launch_overlay tee name=t ! queue ! timeoverlay font-desc="Sans 20" ! \
    filesink location="$work/on-copies.bgrx" t. ! queue ! fakesink
cmp -s "$work/in-place.bgrx" "$work/on-copies.bgrx" ||
    fail "overlay: a buffer written in place downstream left its pixels in a later frame"
echo "frames: overlay drawn in place: equal"
