#!/usr/bin/env bash
# The live stream's soak: `lumora stream` of a looped list into a private nginx-rtmp server
# (scripts/rtmp-server.sh) for STREAM_SOAK_SECONDS (3600), the server stopped and started again
# every STREAM_SOAK_RECONNECT (600) seconds, so that the show reconnects each time. It reports:
#   - drift: the stream's time against the wall clock since the start, from the show's own
#     progress reports (within one frame is the goal), and sound against picture in what a
#     viewer receives at the end (scripts/av-sync.py: the songs' attacks in both, within 20 ms);
#   - dropped frames (the show's count);
#   - resident memory, sampled every STREAM_SOAK_INTERVAL (5) seconds: after the first
#     STREAM_SOAK_WARMUP (60) seconds it must stay within 5% of the first sample after them.
# With STREAM_SOAK_RADIO=1 the input is a private internet radio station (scripts/radio-server.sh)
# instead of the list, its mount dropped and fed again halfway between two server restarts.
# It fails when memory grows, when the show ends early, when no viewer gets the stream at the
# end, or when its sound and picture are more than 20 ms apart. Logs go to build/soak-stream/.
# Not part of make test.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

seconds=${STREAM_SOAK_SECONDS:-3600}
reconnect=${STREAM_SOAK_RECONNECT:-600}
interval=${STREAM_SOAK_INTERVAL:-5}
warmup=${STREAM_SOAK_WARMUP:-60}
lumora=${LUMORA:-build/default/lumora}
fps=30
out=build/soak-stream
[ -x "$lumora" ] || { echo "soak-stream: build first (make build): $lumora missing" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/songs"

# Five songs of 20 to 60 s with sharp attacks, looped.
for i in 1 2 3 4 5; do
    ffmpeg -v error -y -f lavfi -i "aevalsrc=0.6*sin(2*PI*(110*$i)*t)*exp(-4*mod(t\,0.5))|0.5*sin(2*PI*(165*$i)*t)*exp(-6*mod(t+0.25\,0.5)):s=44100:d=$((10 + 10 * i))" \
        -c:a flac "$out/songs/song$i.flac"
done

radio=${STREAM_SOAK_RADIO:-0}
cleanup() {
    [ -z "${show:-}" ] || kill "$show" 2>/dev/null || true
    scripts/rtmp-server.sh stop "$out/rtmp" >/dev/null 2>&1 || true
    [ "$radio" != 1 ] || scripts/radio-server.sh stop "$out/radio" >/dev/null 2>&1 || true
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
scripts/rtmp-server.sh start "$out/rtmp" "$port"
server=rtmp://127.0.0.1:$port/live

inputs=("$out"/songs/*.flac)
if [ "$radio" = 1 ]; then
    inputs=("$(scripts/radio-server.sh start "$out/radio" | sed -n 's/^RADIO_URL=//p')")
fi
"$lumora" stream "${inputs[@]}" --loop -o "$server/soak" --size 640x360 --fps "$fps" \
    --title auto --artist auto --progress json 2>"$out/progress.jsonl" &
show=$!
start=$(date +%s)
next_reconnect=$((start + reconnect))
next_drop=$((start + reconnect / 2))
: >"$out/memory.txt"
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
    kill -0 "$show" 2>/dev/null || { echo "soak-stream: the show ended early; see $out/progress.jsonl" >&2; exit 1; }
    rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$show/status" 2>/dev/null || true)
    echo "$(($(date +%s) - start)) $rss" >>"$out/memory.txt"
    if [ "$(date +%s)" -ge "$next_reconnect" ]; then
        echo "soak-stream: server restarted at $(($(date +%s) - start)) s"
        scripts/rtmp-server.sh stop "$out/rtmp"
        scripts/rtmp-server.sh start "$out/rtmp" "$port"
        next_reconnect=$((next_reconnect + reconnect))
    fi
    if [ "$radio" = 1 ] && [ "$(date +%s)" -ge "$next_drop" ]; then
        echo "soak-stream: radio dropped at $(($(date +%s) - start)) s"
        scripts/radio-server.sh drop "$out/radio"
        sleep 3
        scripts/radio-server.sh feed "$out/radio"
        next_drop=$((next_drop + reconnect))
    fi
    sleep "$interval"
done

# A viewer for 10 s at the end, its sound against its picture.
timeout 30 ffmpeg -v error -rw_timeout 15000000 -i "$server/soak" -t 10 -c copy -f flv \
    "$out/viewer.flv" 2>"$out/viewer.err" || true
kill -INT "$show"
wait "$show" || true
show=""
in_sync=0
if [ -s "$out/viewer.flv" ]; then
    scripts/av-sync.py "$out/viewer.flv" --within 0.020 || in_sync=1
else
    echo "viewer: no stream received: $(cat "$out/viewer.err")"
    in_sync=1
fi

python3 - "$out" "$warmup" "$in_sync" "$fps" <<'PY'
import json, sys

out, warmup = sys.argv[1], int(sys.argv[2])
FPS = int(sys.argv[4])
events = []
for line in open(f"{out}/progress.jsonl"):
    try:
        events.append(json.loads(line))
    except ValueError:
        pass
reports = [e for e in events if isinstance(e, dict) and "frames_dropped" in e]
failed = sys.argv[3] != "0"
if reports:
    last = reports[-1]
    drifts = [abs(float(e["behind_seconds"])) for e in reports]
    print(f"progress reports: {len(reports)}; frames sent {last.get('frames_sent')}, "
          f"dropped {last.get('frames_dropped')}; stream against wall clock: largest "
          f"{max(drifts) * 1e3:.1f} ms, last {drifts[-1] * 1e3:.1f} ms")
    # The sound of the frame just sent is out: one frame ahead is on time.
    if drifts[-1] > 1 / FPS + 0.001:
        print("the stream ended more than a frame from the wall clock")
        failed = True
else:
    print("no progress reports with frame counts")
    failed = True
kinds = [e.get("event") for e in events if isinstance(e, dict)]
radio = [e for e in events if isinstance(e, dict) and str(e.get("event")).startswith("input_")]
if radio:
    print(f"radio: {len(radio)} events, the last: {radio[-1].get('message')}")
print(f"connection events: {kinds.count('connected')} connected, "
      f"{kinds.count('disconnected')} disconnected")

samples = [tuple(map(int, l.split())) for l in open(f"{out}/memory.txt") if len(l.split()) == 2]
settled = [kb for t, kb in samples if t >= warmup]
if settled:
    first, top = settled[0], max(settled)
    print(f"resident memory: first after warm-up {first} KiB, last {settled[-1]} KiB, "
          f"smallest {min(settled)} KiB, largest {top} KiB")
    if top > first * 1.05:
        print("resident memory grew by more than 5%")
        failed = True
else:
    print(f"resident memory: no samples after the first {warmup} s (shorten STREAM_SOAK_WARMUP)")
sys.exit(1 if failed else 0)
PY
