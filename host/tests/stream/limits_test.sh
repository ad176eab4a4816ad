#!/usr/bin/env bash
# lumora stream across the limits that a show running for days and weeks reaches, reached in
# seconds through the tests' clock seam (--test-clock-start: the show begins that far in), with
# real servers and viewers: MPEG-TS (a .ts recording, UDP and SRT to ffmpeg receivers, HLS read
# by ffprobe as a player reads it) across the wrap of its 33-bit, 90 kHz timestamps; RTMP
# through a private nginx-rtmp to an ffprobe viewer across 2^31 ms (where FLV's signed
# timestamps end) and 2^32 ms (where RTMP's wrap); the session's sample count across 2^31 and
# 2^32 and its frame count across 2^31 and 2^32; HLS segments numbered past 100,000. Each time
# a viewer sees must go on from the one before by a frame (a packet of sound), with no hole and
# no step back, across the limit, and sound and picture must stay in step.
#
#   limits_test.sh LUMORA SCRIPTS
set -euo pipefail
lumora=$(realpath "$1")
scripts=$(realpath "$2")

source "$(dirname "$0")/stream_test_lib.sh" limits

# A song of sharp attacks, a burst every half second (on the frame grid), looped.
ffmpeg -v error -f lavfi \
    -i "aevalsrc='if(lt(mod(t\,0.5)\,0.02)\,0.9\,0)*sin(2*PI*440*t)|if(lt(mod(t\,0.5)\,0.02)\,0.9\,0)*sin(2*PI*660*t)':s=48000:d=1.5" \
    song.flac
small=(--size 160x120 --fps 30 --preset ultrafast --bitrate 300k)
seconds=5

# The timestamps a viewer got (ffprobe's packets, as its demuxer unwraps them) go on without a
# hole (but where the show dropped a frame, as its JSON progress counts them: a busy machine may
# drop one that is late) or a step back and cover the show's time, and they cross the limit: some
# step passes over one of LIMITS (seconds: where the wrapped timestamps fall back, as the viewer
# counts on past it or below it).
#   crossed PACKETS.csv PROGRESS.json LIMIT...
crossed() {
    python3 - "$@" <<'PY'
import csv, json, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r and r[0] == "packet"]
fps = 30
dropped = 0
for line in open(sys.argv[2]):
    if line.startswith("{"):
        dropped = json.loads(line).get("frames_dropped", dropped)
limits = [float(x) for x in sys.argv[3:]]
video = [float(r[2]) for r in rows if r[1] == "video"]
audio = [float(r[2]) for r in rows if r[1] == "audio"]
assert len(video) > 2 * fps, f"only {len(video)} video packets"
for name, times, step in (("video", video, 1 / fps), ("sound", audio, 1024 / 48000)):
    jumps = [(a, b) for a, b in zip(times, times[1:]) if not 0 < b - a <= step + 0.0015]
    # Only a frame the show dropped may leave a hole, only in the picture.
    missing = sum(round((b - a) * fps) - 1 for a, b in jumps if 0 < b - a < 1)
    if jumps and (name == "sound" or any(not 0 < b - a < 1 for a, b in jumps) or missing > dropped):
        raise AssertionError(f"{name} timestamps jump: {jumps[:3]} ({dropped} frames dropped)")
assert abs(video[0] - audio[0]) < 0.5, f"sound starts at {audio[0]}, the picture at {video[0]}"
span = video[-1] - video[0]
assert span > 2, f"the video spans {span:.3f} s"
over = [w for w in limits for a, b in zip(video, video[1:]) if a < w <= b]
assert over, f"never crossed {limits}: from {video[0]} to {video[-1]}"
print(f"{len(video)} frames from {video[0]:.3f} to {video[-1]:.3f} s, over {over[0]}")
PY
}

packets_of() {
    ffprobe -v error -show_entries packet=codec_type,dts_time -of csv "$1"
}

ts_wrap=$(python3 -c 'print(2**33 / 90000)')    # 95443.717 s: 26.5 hours
flv_sign=$(python3 -c 'print(2**31 / 1000)')    # 24.8 days
rtmp_wrap=$(python3 -c 'print(2**32 / 1000)')   # 49.7 days
before() { python3 -c "print($1 - $2)"; }

port=$(free_port)
"$scripts/rtmp-server.sh" start "$work/nginx" "$port"
srt_port=$(free_port)
udp_port=$(free_port)

echo "== MPEG-TS, HLS and RTMP across their limits; sample and frame counts past 2^31 and 2^32"
# Viewers first: they wait for the stream. ffprobe is the viewer of every connection: of SRT as
# its listener, of UDP on its port (until nothing has come for 2 s), of RTMP for its first 300
# packets (about 4 s).
timeout 30 ffprobe -v error -show_entries packet=codec_type,dts_time -of csv \
    "srt://127.0.0.1:$srt_port?mode=listener" >srt.csv 2>srt.err &
srt_receiver=$!
timeout 30 ffprobe -v error -show_entries packet=codec_type,dts_time -of csv \
    "udp://127.0.0.1:$udp_port?timeout=2000000" >udp.csv 2>udp.err &
udp_receiver=$!
viewers=()
for name in sign wrap; do
    timeout 30 ffprobe -v error -rw_timeout 20000000 -read_intervals "%+#300" \
        -show_entries packet=codec_type,dts_time \
        -of csv "rtmp://127.0.0.1:$port/live/$name" >"rtmp-$name.csv" 2>"rtmp-$name.err" &
    viewers+=($!)
done
sleep 1
# name, output, where the show starts (3 s before the limit).
runs=(
    "ts rec.ts $(before "$ts_wrap" 3)"
    "srt srt://127.0.0.1:$srt_port $(before "$ts_wrap" 3)"
    "udp udp://127.0.0.1:$udp_port $(before "$ts_wrap" 3)"
    "hls hls/live.m3u8 $(before "$ts_wrap" 3)"
    "sign rtmp://127.0.0.1:$port/live/sign $(before "$flv_sign" 3)"
    "wrap rtmp://127.0.0.1:$port/live/wrap $(before "$rtmp_wrap" 3)"
    "samples31 samples31.mkv $(python3 -c 'print(2**31 / 48000 - 3)')"
    "samples32 samples32.mkv $(python3 -c 'print(2**32 / 48000 - 3)')"
    "frames31 frames31.mkv $(python3 -c 'print(2**31 / 30 - 3)')"
    "frames32 frames32.mkv $(python3 -c 'print(2**32 / 30 - 3)')"
)
streams=()
for run in "${runs[@]}"; do
    read -r name url start <<<"$run"
    # HLS in half-second segments: the show's 190,000th segment and on.
    "$lumora" stream song.flac --loop --duration "$seconds" "${small[@]}" --keyframe-interval 0.5 \
        --test-clock-start "$start" -o "$url" --progress json 2>"$name.json" &
    streams+=("$!:$name")
done
for entry in "${streams[@]}"; do
    wait "${entry%%:*}" || fail "the stream $entry failed: $(cat "${entry#*:}.json")"
done
wait "${viewers[@]}" || true
wait $srt_receiver $udp_receiver || true

packets_of rec.ts >ts.csv
packets_of hls/live.m3u8 >hls.csv
for name in ts srt udp hls; do
    # The MPEG-TS demuxer counts on past the wrap or shows the times before it as negative.
    crossed "$name.csv" "$name.json" 0 "$ts_wrap" || fail "$name across MPEG-TS's 33-bit wrap"
done
# Half-second segments from 95,440.7 s on: the 190,881st segment and on, named by their number,
# which the playlist's media sequence gives for its first.
sequence=$(sed -n 's/^#EXT-X-MEDIA-SEQUENCE://p' hls/live.m3u8)
first=$(grep -m1 '^live-.*\.ts$' hls/live.m3u8)
[ "${sequence:-0}" -ge 190881 ] || fail "the HLS media sequence is ${sequence:-none}: $(cat hls/live.m3u8)"
[ "$first" = "live-$sequence.ts" ] || fail "the playlist's first segment $first is not number $sequence"
for segment in $(grep '^live-.*\.ts$' hls/live.m3u8); do
    [ -s "hls/$segment" ] || fail "the playlist lists $segment, which is missing"
done
for name in sign wrap; do
    limit=$flv_sign
    [ "$name" = wrap ] && limit="0 $rtmp_wrap"
    crossed "rtmp-$name.csv" "$name.json" $limit || fail "RTMP over $name: $(cat "rtmp-$name.err")"
done
# The session's sample count past 2^31 and 2^32 (at 48 kHz), its frame count past 2^31 and 2^32
# (at 30 fps), recorded in Matroska, whose timestamps (64-bit milliseconds) show the show's own.
for entry in "samples31 2**31 / 48000" "samples32 2**32 / 48000" "frames31 2**31 / 30" \
    "frames32 2**32 / 30"; do
    read -r name count <<<"$entry"
    packets_of "$name.mkv" >"$name.csv"
    crossed "$name.csv" "$name.json" "$(python3 -c "print($count)")" ||
        fail "$name: the count over its limit"
    "$scripts/av-sync.py" "$name.mkv" --within 0.005 || fail "sound and picture apart in $name"
done
echo "all limit cases passed"
