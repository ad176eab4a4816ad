#!/usr/bin/env bash
# Times `lumora render` against ffmpeg's own waveform filter (showwaves) on the same audio at the
# same size, per output frame: showwaves at 1280 columns emits only about 34 frames a second of
# audio whatever rate is asked, lumora emits --fps (60), so total times do not compare.
#
#   bench/host_vs_showwaves.sh [SECONDS] [WxH]        (defaults: 20 s, 1280x720)
#
# Twice: to H.264 with the same encoder settings (libx264, same preset and crf, yuv420p), and
# with no encoder (ffmpeg -f null -; lumora -f null --trail clear, a fresh frame each time).
# Prints each side's time per frame and the ratio lumora/ffmpeg. Needs a built tree (make build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
size=${2:-1280x720}
preset=medium
crf=20
lumora=${LUMORA:-$root/build/default/lumora}
"$root/scripts/install-deps.sh" host
[ -x "$lumora" ] || { echo "bench: build first (make build): $lumora missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
audio=$work/in.wav
# Two moving channels with beats and noise, the same file for both programs.
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=$seconds" \
    -c:a pcm_s16le "$audio"

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

sw_h264=(ffmpeg -nostdin -loglevel error -y -i "$audio" -filter_complex \
    "[0:a]showwaves=s=$size:mode=line:rate=60,format=yuv420p[v]" -map "[v]" \
    -c:v libx264 -preset $preset -crf $crf -pix_fmt yuv420p "$work/sw.mp4")
lu_h264=("$lumora" render "$audio" -o "$work/lu.mp4" --size "$size" --preset $preset --crf $crf -y)
sw_null=(ffmpeg -nostdin -loglevel error -i "$audio" -filter_complex \
    "[0:a]showwaves=s=$size:mode=line:rate=60[v]" -map "[v]" -f null -)
lu_null=("$lumora" render "$audio" -f null --trail clear --size "$size")

# Output frames of each: from the files for H.264; the null runs draw the same frame counts.
"${sw_h264[@]}"
"${lu_h264[@]}" >/dev/null
sw_frames=$(frames "$work/sw.mp4")
lu_frames=$(frames "$work/lu.mp4")
echo "frames: showwaves $sw_frames, lumora $lu_frames ($seconds s of audio at $size)"

q() { printf '%q ' "$@"; }
hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$work/h264.json" \
    -n ffmpeg-showwaves-h264 "$(q "${sw_h264[@]}")" -n lumora-h264 "$(q "${lu_h264[@]}") >/dev/null"
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-json "$work/null.json" \
    -n ffmpeg-showwaves-null "$(q "${sw_null[@]}")" -n lumora-null "$(q "${lu_null[@]}") >/dev/null"

report() {
    python3 - "$1" "$sw_frames" "$lu_frames" "$2" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
sw, lu = runs[0]["mean"] / int(sys.argv[2]), runs[1]["mean"] / int(sys.argv[3])
print(f"{sys.argv[4]}: showwaves {sw*1e3:.3f} ms/frame, lumora {lu*1e3:.3f} ms/frame, "
      f"lumora/ffmpeg per frame = {lu/sw:.3f}")
PY
}
report "$work/h264.json" "to H.264 (libx264 -preset $preset -crf $crf, yuv420p)"
report "$work/null.json" "without encoder (-f null)"
