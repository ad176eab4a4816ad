#!/usr/bin/env bash
# The live player's speed: a song played through a sound server into a 1920x1080 fullscreen
# window on a private X server, at 60 frames a second. Prints, from the player's own count:
#
#   - the CPU time of the player's process per frame shown (all its threads: drawing, upload,
#     presenting, decoding and the audio callback), and the X server's per frame beside it;
#   - the frames dropped (a present more than 1.5 periods after the one before);
#   - the delay from a sample being heard to the frame that shows it being presented: the time
#     the present returned less the time the latency model puts that sample at the speaker, by
#     the audio callbacks of that moment (mean and worst);
#   - what a dropped frame comes from: the longest frame's own work (waking to presented) and the
#     latest a paced frame woke after its deadline (the scheduler's share).
#
# The X server (Xvfb) has no display hardware and so no vsync: the player sees its software
# renderer, and paces frames itself to absolute deadlines 1/60 s apart (clock_nanosleep).
# The sound goes to a null sink of a private PulseAudio daemon, which keeps real time.
#
#   bench/play_bench.sh [SECONDS] [WxH]        (defaults: 60 s, 1920x1080)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
size=${2:-1920x1080}
lumora=${LUMORA:-$root/build/default/lumora}
"$root/scripts/install-deps.sh" host player
[ -x "$lumora" ] || { echo "bench: build first (make build): $lumora missing" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
    "$root/scripts/x-server.sh" stop "$work/x" || true
    "$root/scripts/sound-server.sh" stop "$work/pulse" || true
    rm -rf "$work"
}
trap cleanup EXIT

song=$work/song.wav
# Two moving channels with beats and noise.
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=$seconds" \
    -c:a pcm_s16le "$song"

display=$("$root/scripts/x-server.sh" start "$work/x" "$size")
pulse=$("$root/scripts/sound-server.sh" start "$work/pulse")
xvfb_pid=$(cat "$work/x/xvfb.pid")
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

xvfb_before=$(cpu_of "$xvfb_pid")
env DISPLAY="$display" "$pulse" LUMORA_PLAY_STATS="$work/stats" \
    "$lumora" play "$song" --fullscreen --fps 60 >"$work/out" 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
xvfb_after=$(cpu_of "$xvfb_pid")

read -r -a f <"$work/stats"
declare -A stat
for ((i = 1; i + 1 < ${#f[@]}; i += 2)); do stat[${f[i]}]=${f[i + 1]}; done
xvfb_ms=$(awk -v a="$xvfb_before" -v b="$xvfb_after" -v t="$ticks" -v n="${stat[frames]}" \
    'BEGIN { printf "%.2f", (b - a) * 1000 / t / n }')
echo "lumora play: ${seconds} s song, ${size} fullscreen on Xvfb, --fps 60 (paced by timer: ${stat[paced]})"
echo "  frames shown         ${stat[frames]}"
echo "  dropped frames       ${stat[dropped]}"
echo "  CPU per frame        ${stat[cpu_ms_per_frame]} ms (player), ${xvfb_ms} ms (X server)"
echo "  delay heard->shown   ${stat[delay_ms_mean]} ms mean, ${stat[delay_ms_max]} ms worst"
echo "  longest frame        ${stat[longest_frame_ms]} ms from waking to presented"
echo "  latest wake-up       ${stat[latest_wake_ms]} ms after its deadline"
