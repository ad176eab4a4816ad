#!/usr/bin/env bash
# background=transparent lays the marks over the clip's own picture: a moving test pattern with
# the song as its sound, drawn through the filter, is the pattern itself wherever render's
# transparent frame is clear, and render's colour wherever it is opaque (marks hold black
# pixels, which must cover the pattern too); at full size and in a rect, and over the frames of
# the cycling programme that draw nothing (frame 200 of its loop).
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
width=160
height=90

song "$work/song.wav" 44100 9
footage "$work/clip.mkv" "$work/song.wav" ${width}x$height 25 9
profile "$work/profile" $width $height 25 1

# name | rect (X Y W H) | the filter's rect property | the frames (the first, the last)
cases=(
    "the whole frame|0 0 $width $height||0 99"
    "a rect|24 10 100 60|rect=24 10 100 60|0 99"
    "a rect in percent|40 9 80 45|rect=25% 10% 50% 50%|0 99"
    "frames that draw nothing|0 0 $width $height||190 210"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name rect property span <<<"$case"
    read -r x y w h <<<"$rect"
    read -r first last <<<"$span"
    rendered "$work/render.rgba" "$work/song.wav" "${w}x$h" 25 --background transparent
    # From the clip's start: MLT's avformat producer hands the frames just after a seek in
    # Matroska slightly shifted sound.
    melted "$work/pattern.rgb" "$work/profile" 44100 "" "$work/clip.mkv" out="$last"
    args=(background=transparent)
    [ -z "$property" ] || args+=("$property")
    melted "$work/over.rgb" "$work/profile" 44100 "" "$work/clip.mkv" out="$last" -filter lumora \
        "${args[@]}"
    python3 - "$name" "$work/over.rgb" "$work/pattern.rgb" "$work/render.rgba" $width $height \
        $x $y $w $h "$first" <<'PYTHON' || exit 1
import sys
name = sys.argv[1]
over, pattern, render = (open(f, "rb").read() for f in sys.argv[2:5])
width, height, x0, y0, w, h, first = (int(v) for v in sys.argv[5:12])
size = width * height * 3
over, pattern = over[first * size:], pattern[first * size:]
frames = len(over) // size
render = render[first * w * h * 4:(first + frames) * w * h * 4]
if frames == 0 or len(pattern) != len(over) or len(render) != frames * w * h * 4:
    sys.exit(f"FAIL: {name}: {frames} frames over the pattern, {len(render) // (w * h * 4)} from render")
clear = opaque = black = 0
for k in range(frames):
    for y in range(height):
        for x in range(width):
            at = ((k * height + y) * width + x) * 3
            mine = over[at:at + 3]
            inside = x0 <= x < x0 + w and y0 <= y < y0 + h
            r = (((k * h + y - y0) * w + x - x0) * 4) if inside else -1
            if inside and render[r + 3] == 255:
                want, opaque = render[r:r + 3], opaque + 1
                black += want == b"\0\0\0"
            elif inside and render[r + 3] != 0:
                sys.exit(f"FAIL: {name}: render's frame {k} is partly clear at {x - x0},{y - y0}")
            else:
                want, clear = pattern[at:at + 3], clear + 1
            if mine != want:
                what = "render's colour" if inside and render[r + 3] else "the pattern"
                sys.exit(f"FAIL: {name}: frame {first + k} at {x},{y} is {mine.hex()}, not {what} {want.hex()}")
if not clear or not black and not first:
    sys.exit(f"FAIL: {name}: the frames hold {black} black mark pixels and {clear} clear ones")
print(f"{name}: {frames} frames, {opaque} mark pixels ({black} black) over {clear} of the pattern")
PYTHON
done
