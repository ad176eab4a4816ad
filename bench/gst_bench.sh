#!/usr/bin/env bash
# The GStreamer element against GStreamer's own waveform visualiser, side by side in one run:
# 60 s of stereo sound (16-bit WAV) at 1920x1080 and 60 fps through
#   lumora trail=clear,   wavescope shader=none,   wavescope (its default, shader=fade),
# each by two ways out: straight into fakesink sync=false, and behind
# videoconvert ! video/x-raw,format=I420 ! fakesink sync=false (as an encoder would take it);
# and the same pipeline without a visualiser (decoding and conversion alone). Each is run RUNS
# times (3); the best run's wall time and CPU time (user + system) are printed per frame that
# pipeline emitted (counted in a run of its own: the visualisers do not emit the same number),
# as measured and less the pipeline without a visualiser (per lumora frame). Goals, per frame
# emitted: into fakesink, lumora at most 0.75x wavescope shader=none less the base; behind
# videoconvert, at most 0.9x its whole-pipeline time. FADE=0 leaves out wavescope's default
# (about 20 times slower than the others).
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

# Two moving channels with beats and noise (the song of host_vs_showwaves.sh).
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=60" \
    -c:a pcm_s16le "$work/song.wav"
gst-inspect-1.0 lumora >/dev/null
gst-inspect-1.0 wavescope >/dev/null

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
caps="video/x-raw,width=1920,height=1080,framerate=60/1"
# run [TIME...] -- ELEMENTS -- [gst-launch options]: the song through ELEMENTS (one string of
# gst-launch words), under the TIME command if one is given.
run() {
    local timer=() elements
    while [ "$1" != -- ]; do timer+=("$1"); shift; done
    elements=$2
    shift 2
    # shellcheck disable=SC2086
    "${timer[@]}" gst-launch-1.0 "$@" filesrc location="$work/song.wav" ! wavparse ! \
        audioconvert ! $elements
}
# The frames the pipeline's sink receives: the buffers fakesink reports in verbose mode.
count() {
    run -- "$1 ! fakesink name=out sync=false silent=false" -v |
        grep -c '^/GstPipeline:pipeline0/GstFakeSink:out: last-message = chain'
}
# Prints the best run's "wall cpu" in seconds.
measure() {
    local best_wall="" best_cpu=""
    for _ in $(seq "$runs"); do
        run /usr/bin/time -f "%e %U %S" -o "$work/time.txt" -- "$1 ! fakesink sync=false" -q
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
printf '%-46s %6s %11s %10s %13s\n' pipeline frames "wall ms/fr" "cpu ms/fr" "wall-base ms"
printf '%-46s %6s %11.3f %10.3f\n' "no visualiser (per 3600 frames)" - \
    "$(calc "$base_wall * 1000 / 3600")" "$(calc "$base_cpu * 1000 / 3600")"
declare -A whole net cpu_whole cpu_net
for out in "fakesink" "videoconvert ! video/x-raw,format=I420 ! fakesink"; do
    names=("lumora trail=clear" "wavescope shader=none")
    [ "${FADE:-1}" = 0 ] || names+=("wavescope")
    for name in "${names[@]}"; do
        tail_elements="$name ! $caps"
        [ "$out" = fakesink ] || tail_elements="$tail_elements ! ${out% ! fakesink}"
        frames=$(count "$tail_elements")
        [ "$frames" -gt 0 ] || { echo "bench: $name emitted no frames" >&2; exit 1; }
        read -r wall cpu < <(measure "$tail_elements")
        whole[$out/$name]=$(calc "$wall * 1000 / $frames")
        net[$out/$name]=$(calc "($wall - $base_wall) * 1000 / $frames")
        cpu_whole[$out/$name]=$(calc "$cpu * 1000 / $frames")
        cpu_net[$out/$name]=$(calc "($cpu - $base_cpu) * 1000 / $frames")
        printf '%-46s %6d %11.3f %10.3f %13.3f\n' "$name -> ${out%% !*}" "$frames" \
            "${whole[$out/$name]}" "${cpu_whole[$out/$name]}" "${net[$out/$name]}"
    done
done
ratio() { calc "$1 / $2"; }
for out in "fakesink" "videoconvert ! video/x-raw,format=I420 ! fakesink"; do
    l="$out/lumora trail=clear"
    w="$out/wavescope shader=none"
    printf 'into %s: lumora / wavescope shader=none per frame emitted:\n' "$out"
    printf '    wall %.2fx whole pipeline, %.2fx less the base; CPU %.2fx whole, %.2fx less the base\n' \
        "$(ratio "${whole[$l]}" "${whole[$w]}")" "$(ratio "${net[$l]}" "${net[$w]}")" \
        "$(ratio "${cpu_whole[$l]}" "${cpu_whole[$w]}")" "$(ratio "${cpu_net[$l]}" "${cpu_net[$w]}")"
done
echo "goals: into fakesink <= 0.75x less the base; behind videoconvert <= 0.90x whole pipeline"
