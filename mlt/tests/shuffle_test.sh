#!/usr/bin/env bash
# Frame k is the same picture whichever frames were asked before it: a long song's frames (every
# segment of the cycling programme and into its next loop) asked in a shuffled order through
# MLT's interface, drawn four at a time (mlt_host.cpp), equal lumora render's, on every frame
# whose sound MLT placed right (which must be most of them).
#
#   shuffle_test.sh MLT_HOST
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
host=$1
width=96
height=54
frame=$((width * height * 3))

# song rate | fps (num den) | seed
cases=(
    "48000|30 1|1"
    "44100|25 1|2"
)
for case in "${cases[@]}"; do
    IFS='|' read -r rate fps seed <<<"$case"
    read -r num den <<<"$fps"
    name="$rate Hz at $num/$den fps"
    song "$work/song.wav" "$rate" 34
    profile "$work/profile" $width $height "$num" "$den"
    rendered "$work/render.rgb" "$work/song.wav" ${width}x$height "$num/$den"
    "$host" shuffle "$work/profile" "$work/song.wav" "$work/shuffled.rgb" "$work/right.txt" "$seed" \
        2>"$work/host.log" || { cat "$work/host.log" >&2; fail "$name: the host failed"; }
    python3 - "$name" "$work/shuffled.rgb" "$work/render.rgb" $frame "$work/right.txt" <<'PYTHON' || exit 1
import sys
name, a, b, size = sys.argv[1], open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read(), int(sys.argv[4])
right = [int(line) for line in open(sys.argv[5])]
frames = len(a) // size
if frames != len(b) // size or len(right) < frames * 9 // 10:
    sys.exit(f"FAIL: {name}: {frames} frames, {len(b) // size} from render, {len(right)} with their own sound")
bad = [k for k in right if a[k * size:(k + 1) * size] != b[k * size:(k + 1) * size]]
if bad:
    sys.exit(f"FAIL: {name}: {len(bad)} of {len(right)} shuffled frames differ from render's, first frame {bad[0]}")
print(f"{name}: {len(right)} of {frames} shuffled frames had their own sound, all equal")
PYTHON
done
