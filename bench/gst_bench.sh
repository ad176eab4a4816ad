#!/usr/bin/env bash
# The GStreamer element against GStreamer's own waveform visualiser, side by side in one run:
# 60 s of stereo sound (16-bit WAV) at 1920x1080 and 60 fps into fakesink sync=false, through
#   lumora trail=clear,   wavescope shader=none,   wavescope (its default, shader=fade),
# and the same pipeline without a visualiser (decoding and conversion alone). Each is run RUNS
# times (3); the best run's wall time and CPU time (user + system) per frame are printed, as
# measured and less the pipeline without a visualiser. Goal: lumora at most 0.75x wavescope
# shader=none.
#
#   bench/gst_bench.sh         (make bench-gst builds the element first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
[ -f "$build/gst/libgstlumora.so" ] || { echo "bench: build first: $build/gst/libgstlumora.so missing" >&2; exit 1; }
export GST_PLUGIN_PATH=$build/gst
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_REGISTRY_1_0=$work/registry.bin
runs=${RUNS:-3}
frames=3600

# Two moving channels with beats and noise (the song of host_vs_showwaves.sh).
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=60" \
    -c:a pcm_s16le "$work/song.wav"
gst-inspect-1.0 lumora >/dev/null
gst-inspect-1.0 wavescope >/dev/null

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
caps="video/x-raw,width=1920,height=1080,framerate=60/1"
# Prints the best run's "wall cpu" in seconds.
measure() {
    local best_wall="" best_cpu=""
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" gst-launch-1.0 -q filesrc \
            location="$work/song.wav" ! wavparse ! audioconvert ! "$@" ! fakesink sync=false
        read -r wall user system <"$work/time.txt"
        cpu=$(calc "$user + $system")
        if [ -z "$best_wall" ] || awk "BEGIN { exit !($wall < $best_wall) }"; then
            best_wall=$wall
            best_cpu=$cpu
        fi
    done
    echo "$best_wall $best_cpu"
}

read -r base_wall base_cpu < <(measure "audio/x-raw")
printf '%-28s %12s %12s %14s %14s\n' pipeline "wall ms/fr" "cpu ms/fr" "wall-base ms" "cpu-base ms"
printf '%-28s %12.3f %12.3f\n' "no visualiser" "$(calc "$base_wall * 1000 / $frames")" \
    "$(calc "$base_cpu * 1000 / $frames")"
declare -A net
for name in "lumora trail=clear" "wavescope shader=none" "wavescope"; do
    read -r wall cpu < <(measure $name ! "$caps")
    net[$name]=$(calc "($wall - $base_wall) * 1000 / $frames")
    printf '%-28s %12.3f %12.3f %14.3f %14.3f\n' "$name" \
        "$(calc "$wall * 1000 / $frames")" "$(calc "$cpu * 1000 / $frames")" \
        "${net[$name]}" "$(calc "($cpu - $base_cpu) * 1000 / $frames")"
done
ratio=$(calc "${net[lumora trail=clear]} / ${net[wavescope shader=none]}")
printf 'lumora / wavescope shader=none (wall, less the pipeline without a visualiser): %.2fx (goal <= 0.75x)\n' "$ratio"
