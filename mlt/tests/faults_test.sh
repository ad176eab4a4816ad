#!/usr/bin/env bash
# Bad input leaves the clip's picture as it is and says so in one line of MLT's log, however
# many frames meet it: a clip without sound, no Lumora module where the filter looks for it, a
# picture size outside the module's limits, a property's word the filter does not know.
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
width=160
height=90

song "$work/song.wav" 44100 2
footage "$work/clip.mkv" "$work/song.wav" ${width}x$height 25 2
footage "$work/silent.mkv" none ${width}x$height 25 2
profile "$work/profile" $width $height 25 1
repository "$work/plain"
melted "$work/clip.rgb" "$work/profile" 44100 "" "$work/clip.mkv"
melted "$work/silent.rgb" "$work/profile" 44100 "" "$work/silent.mkv"

# name | repository (module: with the Lumora module, no-module: without) | clip | the filter's
# properties | what the line says
cases=(
    "no sound|module|silent|background=black|the clip has no sound"
    "no Lumora module|no-module|clip|background=black|no Lumora module at"
    "too low|module|clip|rect=0 0 160 2|picture's size 160x2 is outside 1x3 to 8192x8192"
    "too wide|module|clip|rect=0 0 8200 90|picture's size 8200x90 is outside"
    "an unknown trail|module|clip|trail=sparkle|trail 'sparkle' is not clear, keep or fade"
    "an unknown background|module|clip|background=grey|background 'grey' is not black or transparent"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name module clip property words <<<"$case"
    rm -rf "$work/mlt"
    repository "$work/mlt" "$module"
    melted "$work/filtered.rgb" "$work/profile" 44100 "" "$work/$clip.mkv" -filter lumora \
        "$property"
    cmp -s "$work/filtered.rgb" "$work/$clip.rgb" || fail "$name: the clip's picture changed"
    lines=$(grep -c '^\[filter lumora\]' "$work/melt.log" || true)
    [ "$lines" -eq 1 ] && grep -qF "$words" "$work/melt.log" ||
        { cat "$work/melt.log" >&2; fail "$name: $lines lines from the filter, not one saying '$words'"; }
    echo "$name: the picture untouched, one line: $(grep '^\[filter lumora\]' "$work/melt.log")"
done
