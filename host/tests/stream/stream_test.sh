#!/usr/bin/env bash
# lumora stream against real servers and players: a private nginx with its RTMP module
# (scripts/rtmp-server.sh), ffmpeg receiving SRT and UDP, ffprobe as the viewer. A looped list of
# short songs with sharp attacks (two sample rates, one song missing) pushed over RTMP; the server
# stopped and started again under a running stream; rtmps:// with the server's certificate
# checked; HLS rolling its segments, ended by SIGINT; SRT; UDP; live recordings; --capture from a
# private sound server. Sound and picture as a viewer presents them must be in step. The stream
# key, given by file or environment, must appear in no line the program writes.
#
#   stream_test.sh LUMORA SCRIPTS
set -euo pipefail
lumora=$(realpath "$1")
scripts=$(realpath "$2")

work=$(mktemp -d /tmp/lumora-stream-XXXXXX)
cleanup() {
    "$scripts/rtmp-server.sh" stop "$work/nginx" || true
    [ ! -d "$work/pulse" ] || "$scripts/sound-server.sh" stop "$work/pulse" || true
    jobs -p | xargs -r kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Songs with sharp attacks (a burst every quarter or half second), at two sample rates, tagged.
ffmpeg -v error -f lavfi \
    -i "aevalsrc='if(lt(mod(t\,0.5)\,0.02)\,0.9\,0)*sin(2*PI*440*t)|if(lt(mod(t\,0.5)\,0.02)\,0.9\,0)*sin(2*PI*660*t)':s=44100:d=1.5" \
    -metadata title="First Song" -metadata artist="Tester" one.flac
ffmpeg -v error -f lavfi -i "aevalsrc='if(lt(mod(t\,0.25)\,0.01)\,0.9\,0)*sin(2*PI*880*t)':s=48000:d=1.2" \
    -metadata title="Second Song" two.wav

key=k3y-$RANDOM-$RANDOM-secret
echo "$key" >key.txt
small=(--size 160x120 --fps 30 --preset ultrafast --bitrate 300k)

# No line the program wrote may hold the key.
no_key() {
    ! grep -q -- "$key" "$@" || fail "the key appears in $*: $(grep -- "$key" "$@")"
}

# Video and sound as the viewer received them: dts never goes back; no hole in the video larger
# than a frame (FLV counts milliseconds) but where the show dropped frames (the count in its
# JSON progress: a busy machine may drop a frame that is late); frames per second of sound as
# asked, the dropped ones counted.
#   check_packets PACKETS.csv FPS PROGRESS.json
check_packets() {
    python3 - "$1" "$2" "$3" <<'PY'
import csv, json, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r and r[0] == "packet"]
fps = float(sys.argv[2])
dropped = 0
for line in open(sys.argv[3]):
    if line.startswith("{"):
        dropped = json.loads(line).get("frames_dropped", dropped)
video = [float(r[2]) for r in rows if r[1] == "video"]
audio = [(float(r[2]), float(r[3])) for r in rows if r[1] == "audio"]
assert len(video) > fps, f"only {len(video)} video packets"
assert len(audio) > 10, f"only {len(audio)} sound packets"
for name, times in (("video", video), ("sound", [a for a, _ in audio])):
    back = [(a, b) for a, b in zip(times, times[1:]) if b < a]
    assert not back, f"{name} timestamps go back: {back[:3]}"
holes = [(a, b) for a, b in zip(video, video[1:]) if b - a > 1 / fps + 0.0015]
missing = sum(round((b - a) * fps) - 1 for a, b in holes)
assert missing <= dropped, f"video holes of {missing} frames, {dropped} dropped: {holes[:5]}"
sound = audio[-1][0] + audio[-1][1] - audio[0][0]
rate = (len(video) + missing) / sound
assert abs(rate - fps) < 0.03 * fps, f"{len(video)} frames in {sound:.3f} s of sound: {rate:.2f} fps"
print(f"{len(video)} frames ({missing} dropped) over {sound:.3f} s of sound: {rate:.3f} fps")
PY
}

# The sound and the picture of a recording as a player presents them: each burst of the songs
# (on the frame grid) has the same time in both, within the milliseconds the containers count.
#   in_sync FILE
in_sync() {
    "$scripts/av-sync.py" "$1" --within 0.005 || fail "sound and picture of $1 apart"
}

# The kinds of sound and picture a file or playlist holds, sorted, on one line.
codecs_of() {
    ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | grep . | sort -u | tr '\n' ' '
}

# The packets of a recorded file, as check_packets reads them.
packets_of() {
    ffprobe -v error -show_entries packet=codec_type,dts_time,duration_time -of csv "$1"
}

port=$(free_port)
tls_port=$(free_port)
"$scripts/rtmp-server.sh" start "$work/nginx" "$port" "$tls_port"

echo "== a looped list over RTMP, a song missing, the key from a file"
# The server keeps a player waiting after the end: the viewer reads 5 s of the stream's time,
# its packets as they come and a copy of them to watch.
timeout 20 ffprobe -v error -rw_timeout 15000000 -read_intervals "%+5" \
    -show_entries packet=codec_type,dts_time,duration_time -show_entries stream=codec_name \
    -of csv "rtmp://127.0.0.1:$port/live/$key" >viewer.csv 2>viewer.err &
viewer=$!
timeout 20 ffmpeg -v error -rw_timeout 15000000 -i "rtmp://127.0.0.1:$port/live/$key" -t 5 \
    -c copy -f flv watched.flv 2>watched.err &
watcher=$!
sleep 0.5
"$lumora" stream one.flac missing.flac two.wav --loop --duration 6 "${small[@]}" \
    -o "rtmp://127.0.0.1:$port/live" --key-file key.txt --title auto --progress json 2>run1.json ||
    fail "the stream failed: $(cat run1.json)"
wait $viewer || fail "the viewer failed: $(cat viewer.err)"
wait $watcher || fail "the second viewer failed: $(cat watched.err)"
grep -q '^stream,h264' viewer.csv || fail "no H.264 stream: $(head -3 viewer.csv)"
grep -q '^stream,aac' viewer.csv || fail "no AAC stream"
check_packets viewer.csv 30 run1.json || fail "the packets as received"
in_sync watched.flv
[ "$(grep -c '"event":"song"' run1.json)" -ge 4 ] || fail "songs not started again: $(cat run1.json)"
[ "$(grep -c '"event":"skipped".*missing.flac' run1.json)" -ge 1 ] || fail "the missing song not named"
grep '"event":"skipped"' run1.json | grep -v -q missing.flac && fail "another song skipped"
grep -q '"output":"rtmp://127.0.0.1:'"$port"'/live/\*\*\*\*"' run1.json || fail "the masked URL not shown"
no_key run1.json

echo "== the server stopped and started again under a running stream"
# Gone at 3 s for 3 s; once the stream says it is connected again, a new viewer joins, then
# SIGINT ends the stream.
LUMORA_STREAM_KEY=$key "$lumora" stream one.flac two.wav --loop --duration 60 "${small[@]}" \
    -o "rtmp://127.0.0.1:$port/live" 2>run2.txt &
stream=$!
sleep 3
"$scripts/rtmp-server.sh" stop "$work/nginx"
sleep 3
"$scripts/rtmp-server.sh" start "$work/nginx" "$port" "$tls_port"
for _ in $(seq 200); do
    [ "$(grep -c 'streaming to' run2.txt)" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -c 'streaming to' run2.txt)" -ge 2 ] || fail "no reconnection: $(cat run2.txt)"
timeout 10 ffprobe -v error -rw_timeout 5000000 -read_intervals "%+3" -show_entries packet=codec_type \
    -of csv "rtmp://127.0.0.1:$port/live/$key" >viewer2.csv 2>viewer2.err || true
kill -INT $stream
status=0
wait $stream || status=$?
[ "$status" -eq 130 ] || fail "the stream did not carry on ($status): $(cat run2.txt)"
grep -q 'ended cleanly' run2.txt || fail "SIGINT did not end the stream cleanly: $(cat run2.txt)"
frames=$(grep -c '^packet,video' viewer2.csv || true)
[ "$frames" -ge 20 ] || fail "a new viewer got $frames frames: $(cat viewer2.err run2.txt)"
grep -q 'trying again in' run2.txt || fail "the lost connection not told: $(cat run2.txt)"
no_key run2.txt

echo "== rtmps: the server's certificate checked"
status=0
"$lumora" stream one.flac --duration 3 "${small[@]}" -o "rtmps://127.0.0.1:$tls_port/live" \
    --key-file key.txt --reconnect-for 0.5 2>run8.txt || status=$?
[ "$status" -eq 1 ] || fail "a server no authority vouches for was sent the stream ($status): $(cat run8.txt)"
grep -q 'certificate' run8.txt || fail "the refusal does not say why: $(cat run8.txt)"
no_key run8.txt
# The server's own certificate trusted: the stream reaches a viewer of the plain server.
timeout 20 ffprobe -v error -rw_timeout 15000000 -read_intervals "%+2" -show_entries packet=codec_type \
    -of csv "rtmp://127.0.0.1:$port/live/$key" >viewer3.csv 2>viewer3.err &
viewer=$!
sleep 0.5
"$lumora" stream one.flac --loop --duration 4 "${small[@]}" -o "rtmps://127.0.0.1:$tls_port/live" \
    --key-file key.txt --ca-file "$work/nginx/cert.pem" 2>run9.txt || fail "rtmps failed: $(cat run9.txt)"
wait $viewer || fail "the viewer of rtmps failed: $(cat viewer3.err)"
frames=$(grep -c '^packet,video' viewer3.csv || true)
[ "$frames" -ge 20 ] || fail "a viewer got $frames frames through rtmps: $(cat run9.txt)"
no_key run9.txt

echo "== HLS into a folder, old segments removed, ended by SIGINT"
"$lumora" stream one.flac --loop "${small[@]}" --keyframe-interval 0.5 -o hls/live.m3u8 2>run4.txt &
stream=$!
sleep 5
kill -INT $stream
status=0
wait $stream || status=$?
[ "$status" -eq 130 ] || fail "SIGINT ended it with $status: $(cat run4.txt)"
grep -q '#EXT-X-ENDLIST' hls/live.m3u8 || fail "the playlist has no end: $(cat hls/live.m3u8)"
[ "$(codecs_of hls/live.m3u8)" = "aac h264 " ] || fail "the playlist plays $(codecs_of hls/live.m3u8)"
# Half-second segments for 5 s: the first ones have left the playlist, and the folder.
listed=$(grep -c '^live-.*\.ts$' hls/live.m3u8)
[ "$listed" -eq 6 ] || fail "the playlist lists $listed segments: $(cat hls/live.m3u8)"
grep -q '^#EXT-X-MEDIA-SEQUENCE:[1-9]' hls/live.m3u8 || fail "the playlist never rolled: $(cat hls/live.m3u8)"
[ ! -e hls/live-000000.ts ] || fail "the first segment was kept: $(ls hls)"
[ "$(find hls -name '*.ts' | wc -l)" -le 8 ] || fail "old segments kept: $(ls hls)"
for segment in $(grep '^live-.*\.ts$' hls/live.m3u8); do
    [ -s "hls/$segment" ] || fail "the playlist lists $segment, which is missing"
done

echo "== SRT and UDP to a receiver; live recordings in MKV and FLV, all at once"
srt_port=$(free_port)
udp_port=$(free_port)
# Receivers that keep what they got; they may miss the first moments: 3 s leave enough to count
# the frames. UDP's ends when nothing has come for 3 s.
timeout 20 ffmpeg -v error -i "srt://127.0.0.1:$srt_port?mode=listener" -c copy -f mpegts srt.ts \
    2>srt.ts.err &
srt_receiver=$!
timeout 20 ffmpeg -v error -i "udp://127.0.0.1:$udp_port?timeout=3000000" -c copy -f mpegts udp.ts \
    2>udp.ts.err &
udp_receiver=$!
sleep 1
streams=()
for output in "srt://127.0.0.1:$srt_port srt.ts" "udp://127.0.0.1:$udp_port udp.ts" "rec.mkv rec.mkv" "rec.flv rec.flv"; do
    read -r url file <<<"$output"
    "$lumora" stream one.flac two.wav --duration 3 "${small[@]}" -o "$url" --progress json \
        2>"$file.json" &
    streams+=("$!:$file")
done
for entry in "${streams[@]}"; do
    wait "${entry%%:*}" || fail "the stream to ${entry#*:} failed: $(cat "${entry#*:}.json")"
done
wait $srt_receiver $udp_receiver || true
for file in srt.ts udp.ts rec.mkv rec.flv; do
    [ "$(codecs_of "$file")" = "aac h264 " ] || fail "$file holds $(codecs_of "$file"): $(cat "$file".*)"
    packets_of "$file" >"$file.csv"
    check_packets "$file.csv" 30 "$file.json" || fail "the packets of $file"
    in_sync "$file"
done

echo "== what the computer plays (--capture), from a private sound server"
pulse=$("$scripts/sound-server.sh" start "$work/pulse" | sed -n 's/^PULSE_SERVER=//p')
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" -ac 2 tone.wav
PULSE_SERVER=$pulse paplay tone.wav &
player=$!
PULSE_SERVER=$pulse SDL_AUDIODRIVER= "$lumora" stream --capture --duration 2 "${small[@]}" -o cap.ts \
    --progress json 2>run7.json || fail "the captured stream failed: $(cat run7.json)"
kill $player 2>/dev/null || true
[ "$(codecs_of cap.ts)" = "aac h264 " ] || fail "the capture holds $(codecs_of cap.ts)"
# The tone (-21 dB), not silence (-91 dB).
loudest=$(ffmpeg -nostdin -v info -i cap.ts -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p')
python3 -c "import sys; sys.exit(0 if float('$loudest') > -40 else 1)" ||
    fail "the capture is silent ($loudest dB): $(cat run7.json)"

echo "== passwords in a URL the program cannot use"
status=0
"$lumora" stream one.flac -o "ftp://user:pa55word1@host/app/$key" 2>run5.txt || status=$?
[ "$status" -eq 2 ] || fail "an unknown output gave $status"
grep -q 'pa55word1' run5.txt && fail "the password shown: $(cat run5.txt)"
no_key run5.txt
echo "all stream cases passed"
