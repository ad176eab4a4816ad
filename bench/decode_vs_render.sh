#!/usr/bin/env bash
# How much of a `-f null` render is decoding: 60 s of a generated song as FLAC and as AAC (.m4a,
# 192k), each decoded alone the way a 60 fps render reads it (lumora_decode_bench, in process),
# against the whole `lumora render FILE -f null` (hyperfine) at the default size and at WxH, and
# that render of the same song as 16-bit WAV, whose decoding costs next to nothing: a render
# that does not wait on its decoder takes as long from FLAC or AAC as from WAV.
#
#   bench/decode_vs_render.sh [WxH]     (default 1280x720)
#
# Needs a built tree (make build, and the benchmark: cmake --build --preset default --target
# lumora_decode_bench). Not part of make test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-1280x720}
build=${BUILD:-$root/build/default}
lumora=$build/lumora
bench=$build/host/bench/lumora_decode_bench
"$root/scripts/install-deps.sh" host
for program in "$lumora" "$bench"; do
    [ -x "$program" ] || { echo "bench: build first: $program missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Two moving channels with beats and noise (the song of host_vs_showwaves.sh).
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=60" \
    -sample_fmt s16 "$work/song.flac"
ffmpeg -nostdin -loglevel error -i "$work/song.flac" -c:a aac -b:a 192k "$work/song.m4a"
ffmpeg -nostdin -loglevel error -i "$work/song.flac" -c:a pcm_s16le "$work/song.wav"

echo "== decoding alone, 60 s of sound as a 60 fps render reads it"
"$bench" "$work/song.flac" "$work/song.m4a"
echo
echo "== the whole render, -f null"
for options in "" "--size $size"; do
    hyperfine --warmup 1 --runs "${RUNS:-5}" --style basic \
        "$lumora render $work/song.wav -f null $options" \
        "$lumora render $work/song.flac -f null $options" \
        "$lumora render $work/song.m4a -f null $options"
done
