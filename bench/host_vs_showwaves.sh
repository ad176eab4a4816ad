#!/usr/bin/env bash
# Times `lumora render` against ffmpeg's own waveform filter (showwaves) on the same song at the
# same size, per output frame: showwaves at 1280 columns emits only about 34 frames a second of
# audio whatever rate is asked, lumora emits --fps (60), so total times do not compare.
#
#   bench/host_vs_showwaves.sh [AUDIO] [WxH]     (defaults: a generated 60 s stereo song, 1280x720)
#
# Three comparisons with the same settings for both programs, sound included (AAC 192k):
#   H.264 veryfast/crf 23 and H.264 medium/crf 20 (libx264, yuv420p, MP4), and no encoder
#   (ffmpeg -f null -; lumora -f null --trail clear, a fresh frame each time).
# Each command runs RUNS times (default 3), the two programs in turn; the medians are printed:
# wall time and CPU time (user + sys of the whole process tree) per output frame, the ratio
# lumora / showwaves, and the peak resident memory. Also each program's start-up (one frame).
# Last, the cost of a music video's look: LOOK_SECONDS (default 10) of the song, tagged and with
# cover art, rendered at 1920x1080, 60 fps, H.264 (the default preset and crf) with and without
# --title auto --artist auto --background cover, per frame. LOOK_ONLY=1 runs only that.
# Needs a built tree (make build). Not part of make test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
audio=${1:-}
size=${2:-1280x720}
runs=${RUNS:-3}
mode=${MODE:-point}
lumora=${LUMORA:-$root/build/default/lumora}
"$root/scripts/install-deps.sh" host
[ -x "$lumora" ] || { echo "bench: build first (make build): $lumora missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$audio" ]; then
    audio=$work/song.wav
    # Two moving channels with beats and noise.
    ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=60" \
        -c:a pcm_s16le "$audio"
fi

# The song again, tagged and with a detailed cover picture, for the look's comparison.
look_seconds=${LOOK_SECONDS:-10}
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1200x1200 -frames:v 1 "$work/cover.png"
ffmpeg -nostdin -loglevel error -t "$look_seconds" -i "$audio" -i "$work/cover.png" -map 0:a:0 \
    -map 1 -c:a flac -c:v png -disposition:v attached_pic -metadata title="Harbour Lights" \
    -metadata artist="The Quayside Band" "$work/tagged.flac"

python3 - "$lumora" "$audio" "$size" "$runs" "$mode" "$work" "${LOOK_ONLY:-0}" <<'PY'
import os, statistics, subprocess, sys, time

lumora, audio, size, runs, mode, work = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6]
look_only = sys.argv[7] == "1"
quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def run(argv):
    """Wall seconds, CPU seconds of the process and its children, peak resident MB."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, **quiet)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"bench: failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024

def frames(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True)
    return int(out.stdout.strip())

def showwaves(extra, encode):
    graph = f"[0:a]showwaves=s={size}:mode={mode}" + (",format=yuv420p" if encode else "") + "[v]"
    return ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"] + extra + ["-i", audio,
            "-filter_complex", graph, "-map", "[v]"]

def compare(name, sw, lu, sw_frames, lu_frames):
    results = {"showwaves": [], "lumora": []}
    for _ in range(runs):
        results["showwaves"].append(run(sw))
        results["lumora"].append(run(lu))
    med = {k: [statistics.median(r[i] for r in v) for i in range(3)] for k, v in results.items()}
    sw_wall, sw_cpu, sw_rss = med["showwaves"]
    lu_wall, lu_cpu, lu_rss = med["lumora"]
    per = lambda seconds, n: seconds / n * 1e3
    print(f"{name}  (frames: showwaves {sw_frames}, lumora {lu_frames})")
    print(f"  wall ms/frame  showwaves {per(sw_wall, sw_frames):7.3f}  lumora {per(lu_wall, lu_frames):7.3f}"
          f"  ratio {per(lu_wall, lu_frames) / per(sw_wall, sw_frames):.3f}")
    print(f"  CPU  ms/frame  showwaves {per(sw_cpu, sw_frames):7.3f}  lumora {per(lu_cpu, lu_frames):7.3f}"
          f"  ratio {per(lu_cpu, lu_frames) / per(sw_cpu, sw_frames):.3f}")
    print(f"  peak RSS MB    showwaves {sw_rss:7.1f}  lumora {lu_rss:7.1f}")
    print(f"  totals s       showwaves {sw_wall:.2f} wall {sw_cpu:.2f} CPU, "
          f"lumora {lu_wall:.2f} wall {lu_cpu:.2f} CPU", flush=True)

def look():
    """The music video's look against the plain render, interleaved, per frame."""
    song = f"{work}/tagged.flac"
    plain = [lumora, "render", song, "-o", f"{work}/plain.mp4", "--size", "1920x1080", "-y"]
    dressed = [lumora, "render", song, "-o", f"{work}/look.mp4", "--size", "1920x1080", "-y",
               "--title", "auto", "--artist", "auto", "--background", "cover"]
    run(plain)
    n = frames(f"{work}/plain.mp4")
    results = {"plain": [], "look": []}
    for _ in range(runs):
        results["plain"].append(run(plain))
        results["look"].append(run(dressed))
    med = {k: [statistics.median(r[i] for r in v) for i in range(3)] for k, v in results.items()}
    print(f"look at 1920x1080, 60 fps, H.264 medium/crf 20 ({n} frames), medians of {runs}")
    for i, name in ((0, "wall"), (1, "CPU ")):
        p, l = med["plain"][i] / n * 1e3, med["look"][i] / n * 1e3
        print(f"  {name} ms/frame  plain {p:7.3f}  --title auto --artist auto --background cover"
              f" {l:7.3f}  ratio {l / p:.3f}")
    print(f"  peak RSS MB    plain {med['plain'][2]:7.1f}  look {med['look'][2]:7.1f}", flush=True)

if look_only:
    look()
    sys.exit(0)

print(f"{audio} at {size}, showwaves mode={mode}, medians of {runs}")
counts = None
for preset, crf in (("veryfast", 23), ("medium", 20)):
    sw_out, lu_out = f"{work}/sw.mp4", f"{work}/lu.mp4"
    enc = ["-c:v", "libx264", "-preset", preset, "-crf", str(crf), "-pix_fmt", "yuv420p"]
    sw = showwaves([], True) + ["-map", "0:a"] + enc + ["-c:a", "aac", "-b:a", "192k", sw_out]
    lu = [lumora, "render", audio, "-o", lu_out, "--size", size, "--preset", preset,
          "--crf", str(crf), "-y"]
    if counts is None:
        run(sw)
        run(lu)
        counts = frames(sw_out), frames(lu_out)
    compare(f"to H.264 {preset}/crf {crf}, AAC", sw, lu, *counts)

sw = showwaves([], False) + ["-f", "null", "-"]
lu = [lumora, "render", audio, "-f", "null", "--trail", "clear", "--size", size]
compare("no encoder (-f null; lumora --trail clear)", sw, lu, *counts)

# Start-up: one frame's worth of audio each.
sw_start = statistics.median(run(showwaves(["-t", "0.02"], False) + ["-f", "null", "-"])[0] for _ in range(runs))
lu_start = statistics.median(run(lu + ["--duration", "0.02"])[0] for _ in range(runs))
print(f"start-up (one frame, -f null): showwaves {sw_start * 1e3:.0f} ms, lumora {lu_start * 1e3:.0f} ms")
look()
PY
