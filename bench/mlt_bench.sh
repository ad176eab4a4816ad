#!/usr/bin/env bash
# The MLT filter against MLT's own waveform visualiser, side by side in one run: 60 s of a stereo
# song (16-bit WAV, 48 kHz) at 1920x1080 and 30 fps rendered by melt through
#   -filter lumora,   -filter audiowaveform (its defaults),   no filter,
# into the same consumer (raw RGBA video and PCM sound into the null muxer), each RUNS times (3);
# the best run's CPU time (user + system, of melt and all its threads) is printed per frame. Goal:
# lumora at most 0.75x audiowaveform. Without a filter melt draws the sound-only clip's test card,
# which both filters spare it, so that run only shows what melt costs around them. audiowaveform
# draws through Qt, which wants an X server: a private one (scripts/x-server.sh). The consumer's
# encoder runs on melt's own thread (threads=1): raw video is a copy, and FFmpeg's frame threads
# free each copy on another thread, whose allocator then hands the copying thread's heap back
# to the kernel whenever three or more frames wait (a faster filter lets more wait), so the
# count of page faults, and most of the CPU time, followed how far the filter ran ahead of the
# encoder rather than what it drew.
#
# Then the cost of asking for one frame first, far into a song (the catching up of a show that
# has drawn nothing, show_copy.h): a render of that one frame alone, at clip positions from 0 to
# beyond minute 10, each the costliest in its loop of the cycling programme, less the one at
# position 0. Goal: at most 1 s of CPU at minute 10.
#
#   bench/mlt_bench.sh         (make bench-mlt builds the filter first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
[ -f "$build/mlt/libmltlumora.so" ] || { echo "bench: build first: $build/mlt/libmltlumora.so missing" >&2; exit 1; }
runs=${RUNS:-3}
# The tests' private folder and repository (mlt/tests/mlt_test_lib.sh): the system's modules and
# this build's filter, and a private X server for Qt.
source "$root/mlt/tests/mlt_test_lib.sh"
cleanup() {
    "$root/scripts/x-server.sh" stop "$work/x" >/dev/null 2>&1 || true
    rm -rf "$work"
}
MLT_MODULE_DIR=$(pkg-config --variable=moduledir mlt-framework-7)
MLT_DATA_DIR=$(pkg-config --variable=mltdatadir mlt-framework-7)
LUMORA_MLT_FILTER=$build/mlt/libmltlumora.so LUMORA_MLT_DATA=$build/mlt/data \
    LUMORA_MODULE=$build/lumora.so repository "$work/mlt"
DISPLAY=$("$root/scripts/x-server.sh" start "$work/x" 640x480)
export DISPLAY

bench_song() {
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=48000:d=$2" \
        -c:a pcm_s16le "$1"
}
bench_song "$work/song.wav" 60
printf '%s\n' 'description=1080p 30' frame_rate_num=30 frame_rate_den=1 width=1920 height=1080 \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 \
    display_aspect_den=9 colorspace=709 >"$work/profile"

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# cpu SONG [MELT ARGUMENTS...]: the best run's CPU seconds of melt rendering the song so, from the
# kernel's account of the finished child (to the microsecond).
cpu() {
    local song=$1
    shift
    python3 - "$runs" "$work/melt.log" melt -silent -profile "$work/profile" "$song" "$@" \
        -consumer avformat:/dev/null f=null vcodec=rawvideo pix_fmt=rgba acodec=pcm_s16le \
        frequency=48000 threads=1 <<'PYTHON'
import resource, subprocess, sys
runs, log, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
best = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(log, "w") as out:
        if subprocess.run(command, stdout=out, stderr=out).returncode != 0:
            sys.exit(f"bench: {' '.join(command)} failed: see {log}")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    best = used if best is None else min(best, used)
print(f"{best:.6f}")
PYTHON
}

frames=1800
base=$(cpu "$work/song.wav")
lumora=$(cpu "$work/song.wav" -filter lumora)
wave=$(cpu "$work/song.wav" -filter audiowaveform)
per() { calc "($1) * 1000 / $frames"; }
echo "mlt: $frames frames at 1920x1080, 30 fps, CPU ms per frame (best of $runs)"
echo "mlt:   lumora         $(per "$lumora")"
echo "mlt:   audiowaveform  $(per "$wave")"
echo "mlt:   no filter      $(per "$base") (melt draws the test card)"
echo "mlt: lumora / audiowaveform: $(calc "$lumora / $wave")x (goal at most 0.75x)"

# One frame asked first at each position: the costliest frames of the loop (the last ones of the
# gradient's and the hue cycle's segments) in the first loop, at minute 1 and past minute 10.
bench_song "$work/long.wav" 620
first=$(cpu "$work/long.wav" in=0 out=0 -filter lumora)
for position in 198 498 1998 2298 18198 18498; do
    one=$(cpu "$work/long.wav" in=$position out=$position -filter lumora)
    echo "mlt: frame $position ($(calc "$position / 30") s) first: $(calc "($one - $first) * 1000") ms of CPU more than frame 0 (goal at most 1000 ms at minute 10)"
done
