#!/usr/bin/env bash
# melt draws through the filter exactly what `lumora render` draws: a song with sharp attacks
# rendered by melt into lossless video, every frame equal to render's frame of the same song at
# the same size and rate, at 25, 30 and 29.97 fps, at 44.1 and 48 kHz (the consumer's rate the
# song's, and its channels: MLT mixes a mono clip into a stereo project 3 dB down), mono and
# stereo, and at a size of odd rows; and the same frames when the clip starts in its middle (in=)
# and when melt draws on four threads (real_time=-4).
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
width=160
height=90
frame=$((width * height * 3))

# The first frame from FROM on whose window begins inside its own sound (MLT's first sample
# round(k x rate / fps), fps a float, not after render's floor(k x rate x den / num)): a clip
# cut there starts exactly; one cut where the window reaches back into the frame before cannot.
cut_at() {
    python3 - "$@" <<'PYTHON'
import struct, sys
rate, num, den, k = (int(word) for word in sys.argv[1:5])
fps = struct.unpack("f", struct.pack("f", num / den))[0]
while int(k * rate / fps + 0.5) > k * rate * den // num:
    k += 1
print(k)
PYTHON
}

# Short songs, and long ones that reach every segment of the cycling programme and its next loop
# (what a show brought to a frame in the middle must have caught up with).
for rate in 44100 48000; do
    song "$work/stereo-$rate.wav" "$rate" 4
    song "$work/long-$rate.wav" "$rate" 34
done
song "$work/mono-22050.wav" 22050 4 1

# name | song | fps (num den) | the filter's properties, and render's options for them | the
# clip's arguments | the consumer's
cases=(
    "25 fps, 44.1 kHz|stereo-44100|25 1|||"
    "30 fps, 44.1 kHz|stereo-44100|30 1|||"
    "29.97 fps, 44.1 kHz|stereo-44100|30000 1001|||"
    "25 fps, 48 kHz|stereo-48000|25 1|||"
    "30 fps, 48 kHz|stereo-48000|30 1|||"
    "29.97 fps, 48 kHz|stereo-48000|30000 1001|||"
    "mono, 25 fps, 22.05 kHz|mono-22050|25 1|||channels=1"
    "from the hue cycle, 30 fps|long-48000|30 1||in=437|"
    "from the pulse, 29.97 fps|long-44100|30000 1001||in=CUT:750|"
    "from the next loop, 30 fps|long-44100|30 1||in=903|"
    "four threads, 29.97 fps|long-48000|30000 1001|||real_time=-4"
    "four threads from the middle, 25 fps|long-44100|25 1||in=353|real_time=-4"
    "fade, signed|stereo-44100|30 1|trail=fade samples=signed/--trail fade --samples signed||"
    "keep, 29.97 fps|stereo-48000|30000 1001|trail=keep/--trail keep||"
    "keep on four threads|long-48000|30 1|trail=keep/--trail keep||real_time=-4"
    "fade on four threads, 29.97 fps|long-44100|30000 1001|trail=fade/--trail fade||real_time=-4"
    "the palette programme|stereo-48000|25 1|programme=palette/--toggle-at 0||"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name wav fps properties clip consumer <<<"$case"
    read -r num den <<<"$fps"
    rate=${wav#*-}
    [[ "$clip" != in=CUT:* ]] || clip="in=$(cut_at "$rate" "$num" "$den" "${clip#in=CUT:}")"
    profile "$work/profile" $width $height "$num" "$den"
    # shellcheck disable=SC2086
    rendered "$work/render.rgb" "$work/$wav.wav" ${width}x$height "$num/$den" ${properties#*/}
    # shellcheck disable=SC2086
    melted "$work/melt.rgb" "$work/profile" "$rate" "$consumer" "$work/$wav.wav" $clip \
        -filter lumora ${properties%/*}
    same_frames "$name ($clip)" "$work/melt.rgb" "$work/render.rgb" $frame "${clip#in=}"
done

# A size whose rows are no whole number of 16-byte words (the filter's picture is written four
# pixels at a time, the rest one by one).
profile "$work/profile" 161 91 25 1
rendered "$work/render.rgb" "$work/stereo-48000.wav" 161x91 25
melted "$work/melt.rgb" "$work/profile" 48000 "" "$work/stereo-48000.wav" -filter lumora
same_frames "161x91, 25 fps" "$work/melt.rgb" "$work/render.rgb" $((161 * 91 * 3))
