#!/usr/bin/env bash
# Bad input stops the pipeline cleanly with one error from the element, one line that names the
# cause (gst-launch-1.0 adds where in the code it was raised): a missing module, a file that is not a module, a size the module refuses, video caps it
# cannot give and audio caps it cannot take. gst-launch-1.0 exits with a failure status (not a
# crash), and nothing else complains (no GLib critical or warning).
#
#   faults_test.sh NOT_A_PLUGIN GST_DRIVER
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
not_a_plugin=$1
driver=$2
printf 'not a module\n' >"$work/text.so"

# Live sources: they start when gst-launch-1.0 sets PLAYING from its main loop. A source that
# streams at once can make an element's error arrive before gst-launch-1.0 (1.22) runs its
# main loop, and gst-launch-1.0 then misses it and waits for ever, whichever element it is.
tone="audiotestsrc is-live=true num-buffers=20 ! audioconvert"
# name | pipeline | the element's message (an extended regular expression)
cases=(
    "missing module|$tone ! lumora module=$work/missing.so ! fakesink|plug-in not found: $work/missing\.so"
    "a library that is no module|$tone ! lumora module=$not_a_plugin ! fakesink|plug-in $not_a_plugin exports no QueryModule: not a Lumora visual plug-in"
    "a text file|$tone ! lumora module=$work/text.so ! fakesink|cannot load plug-in $work/text\.so: .*"
    "too few rows|$tone ! lumora ! video/x-raw,width=64,height=2 ! fakesink|size 64x2 refused: the module draws widths 1\.\.8192 and heights 3\.\.8192"
    "too wide|$tone ! lumora ! video/x-raw,width=9000,height=64 ! fakesink|size 9000x64 refused: the module draws widths 1\.\.8192 and heights 3\.\.8192"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name pipeline message <<<"$case"
    status=0
    # shellcheck disable=SC2086
    timeout 60 gst-launch-1.0 $pipeline >"$work/out.txt" 2>&1 </dev/null || status=$?
    [ "$status" -ne 124 ] || { cat "$work/out.txt" >&2; fail "$name: gst-launch-1.0 did not stop"; }
    [ "$status" -ne 0 ] || { cat "$work/out.txt" >&2; fail "$name: gst-launch-1.0 succeeded"; }
    # gst-launch-1.0 answers 255 (-1) for a failed pipeline; 129..254 would be a signal.
    [ "$status" -le 128 ] || [ "$status" -eq 255 ] ||
        { cat "$work/out.txt" >&2; fail "$name: gst-launch-1.0 died ($status)"; }
    # The element's error comes first and once; upstream may add its own generic
    # "Internal data stream error" for the refused caps after it.
    first=$(grep -m 1 '^ERROR: from element' "$work/out.txt" || true)
    ours=$(grep -c '^ERROR: from element /GstPipeline:pipeline0/GstLumora:lumora0:' \
        "$work/out.txt" || true)
    if [ "$ours" -ne 1 ] ||
        ! grep -qE "^ERROR: from element /GstPipeline:pipeline0/GstLumora:lumora0: $message\$" <<<"$first"; then
        cat "$work/out.txt" >&2
        fail "$name: expected one error from lumora matching '$message'"
    fi
    if grep -qE 'CRITICAL|WARNING \*\*' "$work/out.txt"; then
        cat "$work/out.txt" >&2
        fail "$name: more than the one line"
    fi
    echo "faults: $name: ${first#*lumora0: }"
done

# Caps that gst-launch-1.0 can already tell from the pads' templates it refuses itself, in its
# own line, before the element runs. Caps that only arrive with the stream (an 8-bit WAV without
# audioconvert, where wavparse's pad promises any format) reach the element, run here through
# gst_driver, which reports every error on the bus.
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.5" -c:a pcm_u8 \
    "$work/u8.wav"
status=0
"$driver" toggle "filesrc location=$work/u8.wav ! wavparse ! lumora name=vis ! fakesink" -1 \
    >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/out.txt" >&2; fail "8-bit WAV: status $status"; }
[ "$(grep -c 'error:' "$work/out.txt")" -eq 1 ] &&
    grep -qE '^gst_driver: error: audio caps audio/x-raw, format=\(string\)U8, .* refused: lumora takes interleaved S16LE or F32LE \(put audioconvert before it\)$' "$work/out.txt" ||
    { cat "$work/out.txt" >&2; fail "8-bit WAV: expected one error naming the caps"; }
echo "faults: 8-bit WAV without audioconvert: $(sed 's/.*error: //' "$work/out.txt")"
