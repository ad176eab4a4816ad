#!/usr/bin/env bash
# The live stream's cost against ffmpeg's own waveform filter (showwaves) pushing the same song
# to the same private RTMP server (scripts/rtmp-server.sh), one after the other in one run: CPU
# seconds (user + sys of the whole process, from wait4) per second of stream, the same size,
# rate, x264 preset (veryfast), video bit rate and key frame interval for both, sound in AAC.
#
#   bench/stream_bench.sh [AUDIO]    (default: a generated song of BENCH_SECONDS, 30)
#
# Sizes: 1280x720 at 30 fps (the goal: lumora at most 0.75 of ffmpeg's CPU), 1920x1080 at 30 fps,
# and 1920x1080 at 60 fps, where it tells whether the show keeps real time on this machine: the
# frames it dropped (its last progress report) and its wall time against the song's length.
# Needs a built tree (make build). Not part of make test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
audio=${1:-}
seconds=${BENCH_SECONDS:-30}
lumora=${LUMORA:-$root/build/default/lumora}
"$root/scripts/install-deps.sh" host stream
[ -x "$lumora" ] || { echo "bench: build first (make build): $lumora missing" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
    "$root/scripts/rtmp-server.sh" stop "$work/rtmp" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "$audio" ]; then
    audio=$work/song.wav
    # Two moving channels with beats and noise.
    ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=\
0.45*sin(2*PI*220*t*(1+0.004*sin(2*PI*5*t)))*exp(-3*mod(t\,0.5))+0.3*sin(2*PI*(50+90*exp(-30*mod(t\,0.5)))*mod(t\,0.5))*exp(-9*mod(t\,0.5))|\
0.35*(sin(2*PI*55*t)+sin(2*PI*110*t)/2+sin(2*PI*165*t)/3)+0.2*(random(0)*2-1)*exp(-40*mod(t+0.25\,0.5)):s=44100:d=$seconds" \
        -c:a pcm_s16le "$audio"
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$root/scripts/rtmp-server.sh" start "$work/rtmp" "$port"
server=rtmp://127.0.0.1:$port/live

python3 - "$lumora" "$audio" "$server" "$work" <<'PY'
import json, os, subprocess, sys, time

lumora, audio, server, work = sys.argv[1:5]
length = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                "-of", "csv=p=0", audio], capture_output=True, text=True,
                               check=True).stdout)
bitrate, keyframe = "4500k", 2

def run(argv, log):
    """Wall seconds, CPU seconds of the process and its children."""
    start = time.perf_counter()
    with open(log, "w") as err:
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"bench: failed ({status}): {' '.join(argv)}; see {log}")
    return wall, usage.ru_utime + usage.ru_stime

def showwaves(size, fps, name):
    graph = f"[0:a]showwaves=s={size}:rate={fps}:mode=line,format=yuv420p[v]"
    return ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-i", audio,
            "-filter_complex", graph, "-map", "[v]", "-map", "0:a",
            "-c:v", "libx264", "-preset", "veryfast", "-b:v", bitrate, "-maxrate", bitrate,
            "-bufsize", "9000k", "-g", str(keyframe * fps), "-c:a", "aac", "-b:a", "160k",
            "-ar", "48000", "-f", "flv", f"{server}/{name}"]

def stream(size, fps, name):
    return [lumora, "stream", audio, "-o", f"{server}/{name}", "--size", size, "--fps", str(fps),
            "--preset", "veryfast", "--bitrate", bitrate, "--keyframe-interval", str(keyframe),
            "--progress", "json"]

def counts(log):
    """The frames lumora sent and dropped, from its last progress report."""
    last = (None, None)
    for line in open(log):
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if isinstance(event, dict) and "frames_dropped" in event:
            last = event["frames_sent"], event["frames_dropped"]
    return last

print(f"load average before: {open('/proc/loadavg').read().split()[0]} on {os.cpu_count()} cores")
print(f"{audio}: {length:.1f} s, x264 veryfast at {bitrate}, key frame every {keyframe} s,"
      f" to {server.split('//')[0]}//127.0.0.1 (nginx-rtmp)")
for size, fps, compare in (("1280x720", 30, True), ("1920x1080", 30, True),
                           ("1920x1080", 60, False)):
    print(f"{size} at {fps} fps", flush=True)
    figures = {}
    frames = round(length * fps)
    if compare:
        wall, cpu = run(showwaves(size, fps, f"ffmpeg{fps}"), f"{work}/ffmpeg.log")
        figures["ffmpeg"] = (cpu / length, cpu / frames)
        print(f"  ffmpeg showwaves  CPU {cpu / length:.3f} s per stream second,"
              f" {cpu / frames * 1e3:.2f} ms per frame  (wall {wall:.1f} s; it never drops a"
              f" frame, it falls behind)", flush=True)
    log = f"{work}/lumora-{size}-{fps}.log"
    wall, cpu = run(stream(size, fps, f"lumora{fps}"), log)
    sent, lost = counts(log)
    figures["lumora"] = (cpu / length, cpu / max(sent or 1, 1))
    print(f"  lumora stream     CPU {cpu / length:.3f} s per stream second,"
          f" {figures['lumora'][1] * 1e3:.2f} ms per frame sent  (wall {wall:.1f} s,"
          f" frames sent {sent}, dropped {lost})", flush=True)
    if compare:
        print(f"  ratio lumora / ffmpeg: {figures['lumora'][0] / figures['ffmpeg'][0]:.3f} per"
              f" stream second, {figures['lumora'][1] / figures['ffmpeg'][1]:.3f} per frame"
              f" (goal at 1280x720: at most 0.75; per stream second is fair only when lumora"
              f" dropped no frame)")
    else:
        real_time = lost == 0 and wall < length + 5
        print(f"  holds real time: {'yes' if real_time else 'no'}")
PY
