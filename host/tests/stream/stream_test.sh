#!/usr/bin/env bash
# lumora stream against real servers and players: a private nginx with its RTMP module
# (scripts/rtmp-server.sh), ffmpeg receiving SRT and UDP, ffprobe as the viewer. A looped list of
# short songs with sharp attacks (two sample rates, one song missing) pushed over RTMP; the server
# stopped and started again under a running stream; rtmps:// with the server's certificate
# checked; HLS rolling its segments, ended by SIGINT; SRT; UDP; live recordings; a show paused
# (SIGSTOP); an SRT output nobody listens to, and an SRT listener called late; hundreds of short
# songs (memory, descriptors and threads flat); --capture from a private sound server. Sound and
# picture as a viewer presents them must be in step, and a recording holds all the sound played.
# The stream key, given by file or environment, must appear in no line the program writes.
#
#   stream_test.sh LUMORA SCRIPTS
set -euo pipefail
lumora=$(realpath "$1")
scripts=$(realpath "$2")

source "$(dirname "$0")/stream_test_lib.sh" stream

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
# progress, JSON or lines for people: a busy machine may drop a frame that is late); frames per
# second of sound as asked, the dropped ones counted, from the first frame on (a viewer that
# joins a running stream gets its sound at once, its picture from the next key frame).
#   check_packets PACKETS.csv FPS PROGRESS
check_packets() {
    python3 - "$1" "$2" "$3" <<'PY'
import csv, json, re, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r and r[0] == "packet"]
fps = float(sys.argv[2])
dropped = 0
for line in open(sys.argv[3]):
    if line.startswith("{"):
        dropped = json.loads(line).get("frames_dropped", dropped)
    elif told := re.search(r"(\d+) dropped", line):
        dropped = int(told.group(1))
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
sound = audio[-1][0] + audio[-1][1] - max(audio[0][0], video[0])
rate = (len(video) + missing) / sound
assert abs(rate - fps) < 0.03 * fps, f"{len(video)} frames in {sound:.3f} s of sound: {rate:.2f} fps"
print(f"{len(video)} frames ({missing} dropped) over {sound:.3f} s of sound: {rate:.3f} fps")
PY
}

# The sound and the picture of a recording as a player presents them: each burst of the songs
# (on the frame grid) has the same time in both, within the milliseconds the containers count;
# their mean within a millisecond (measured: +0.4 ms in FLV and Matroska, which count
# milliseconds, +0.1 ms in MPEG-TS).
#   in_sync FILE
in_sync() {
    "$scripts/av-sync.py" "$1" --within 0.005 --mean-within 0.001 ||
        fail "sound and picture of $1 apart"
}

# A recording holds every sample the show played: the decoded sound is SECONDS long, within the
# one AAC frame (1,024 samples) that the encoder's last frame pads.
#   sound_length FILE SECONDS
sound_length() {
    python3 - "$1" "$2" <<'PY' || fail "the sound of $1"
import subprocess, sys
sound = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", sys.argv[1], "-map", "0:a:0",
                        "-ac", "1", "-f", "f32le", "-"], check=True, capture_output=True).stdout
got, played = len(sound) // 4, round(float(sys.argv[2]) * 48000)
assert 0 <= got - played < 1024, f"{got} samples of sound, {played} played"
PY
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
# The new viewer's copy: both streams, their timestamps going on together, in step.
timeout 10 ffmpeg -v error -rw_timeout 5000000 -i "rtmp://127.0.0.1:$port/live/$key" -t 4 \
    -c copy -f flv rejoined.flv 2>rejoined.err || true
kill -INT $stream
status=0
wait $stream || status=$?
[ "$status" -eq 130 ] || fail "the stream did not carry on ($status): $(cat run2.txt)"
grep -q 'ended cleanly' run2.txt || fail "SIGINT did not end the stream cleanly: $(cat run2.txt)"
[ "$(codecs_of rejoined.flv)" = "aac h264 " ] ||
    fail "a new viewer got $(codecs_of rejoined.flv): $(cat rejoined.err run2.txt)"
packets_of rejoined.flv >rejoined.csv
check_packets rejoined.csv 30 run2.txt || fail "the packets of a new viewer"
in_sync rejoined.flv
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
# The list (1.5 s and 1.2 s, neither a whole number of the show's 4,096-sample blocks) ends
# before --duration: the recordings hold both songs to their last sample.
for file in rec.mkv rec.flv; do
    sound_length "$file" 2.7
done

echo "== a paused show; SRT nobody listens to; an SRT listener called late; 300 short songs"
# All at once, for 8 s. Each line a stream writes is stamped with the time it arrives.
#   stamped NAME: reads NAME.fifo into NAME.log
stamped() {
    mkfifo "$1.fifo"
    python3 -u -c 'import sys, time
for line in sys.stdin:
    print(f"{time.monotonic():.4f} {line}", end="", flush=True)' <"$1.fifo" >"$1.log" &
}
# The show's clock against the wall clock: the song events after the first (one.flac looped, a
# song every 1.5 s) arrive each at its song's time, within a frame of one another, and no frame
# is dropped; the frames before the connection are not counted as sent.
#   on_time STAMPED.log
on_time() {
    python3 - "$1" <<'PY' || fail "the clock or the frames of $1: $(cat "$1")"
import json, sys
lines = [line.split(" ", 1) for line in open(sys.argv[1])]
events = [(float(t), json.loads(text)) for t, text in lines if text.startswith("{")]
songs = [t - 1.5 * n for n, (t, e) in enumerate(e for e in events if e[1]["event"] == "song")][1:]
assert len(songs) >= 3, f"{len(songs) + 1} songs"
spread = max(songs) - min(songs)
assert spread <= 1 / 30, f"the songs began {spread:.3f} s apart from their times"
ended = [e for _, e in events if e["event"] == "ended"][0]
assert ended["frames_dropped"] == 0, f"{ended['frames_dropped']} frames dropped"
# Only the frames after the connection came up count as sent.
up = [t for t, e in events if e["event"] == "connected"][0]
after = (events[-1][0] - up) * 30
assert ended["frames_sent"] <= after + 1, f"{ended['frames_sent']} frames sent, {after:.0f} connected"
print(f"{sys.argv[1]}: songs within {spread * 1e3:.1f} ms of their times")
PY
}
srt_late=$(free_port)
srt_listening=$(free_port)
# A recording paused for 1.5 s: the frames too late are dropped, never the sound.
"$lumora" stream one.flac two.wav --loop --duration 5 "${small[@]}" -o paused.mkv \
    --progress json 2>paused.json &
paused=$!
# An SRT caller with nobody to call at first, each call refused after 1 s (3 s by default); a
# listener comes once it has been refused twice, the second time while the show plays.
stamped late
"$lumora" stream one.flac --loop --duration 8 "${small[@]}" \
    -o "srt://127.0.0.1:$srt_late?connect_timeout=1000" --progress json 2>late.fifo &
late=$!
# An SRT listener, called after 5.5 s, longer than any call of the libraries waits.
stamped listening
"$lumora" stream one.flac --loop --duration 8 "${small[@]}" \
    -o "srt://127.0.0.1:$srt_listening?mode=listener" --progress json 2>listening.fifo &
listening=$!
# Songs of 20 ms, each its own decoder and resampler (44.1 kHz): memory, descriptors and
# threads are sampled as it runs.
ffmpeg -v error -f lavfi -i "aevalsrc='0.5*sin(2*PI*440*t)':s=44100:d=0.02" short.flac
"$lumora" stream short.flac --loop --duration 6 "${small[@]}" -o short.ts --progress json \
    2>short.json &
short=$!
(
    while kill -0 $short 2>/dev/null; do
        echo "$(grep -c '"song"' short.json) $(awk '/^VmRSS/ {print $2}' /proc/$short/status) \
            $(ls /proc/$short/fd | wc -l) $(ls /proc/$short/task | wc -l)"
        sleep 0.25
    done 2>/dev/null
) >short.samples &
for _ in $(seq 100); do
    grep -q '"event":"song"' paused.json && break
    sleep 0.05
done
sleep 1
kill -STOP $paused
sleep 1.5
kill -CONT $paused
for _ in $(seq 100); do
    [ "$(grep -c '"event":"disconnected"' late.log)" -ge 2 ] && break
    sleep 0.1
done
timeout 20 ffmpeg -v error -i "srt://127.0.0.1:$srt_late?mode=listener" -c copy -f mpegts \
    late.ts 2>late.ts.err &
late_receiver=$!
sleep 2.5
grep -q '"event":"disconnected"' listening.log &&
    fail "the listener stopped listening: $(cat listening.log)"
timeout 20 ffmpeg -v error -i "srt://127.0.0.1:$srt_listening?connect_timeout=1000" -c copy \
    -f mpegts called.ts 2>called.ts.err || fail "a caller was not taken: $(cat called.ts.err)"
wait $paused || fail "the paused stream failed: $(cat paused.json)"
wait $late || fail "the stream to a late listener failed: $(cat late.log)"
wait $listening || fail "the listening stream failed: $(cat listening.log)"
wait $short || fail "the stream of short songs failed: $(tail -3 short.json)"
wait $late_receiver || true
wait
on_time late.log
on_time listening.log
for file in late.ts called.ts; do
    [ "$(codecs_of "$file")" = "aac h264 " ] || fail "$file holds $(codecs_of "$file"): $(cat "$file".err)"
    in_sync "$file"
done
packets_of paused.mkv >paused.csv
dropped=$(python3 -c 'import json, sys; print(json.loads(sys.stdin.readlines()[-1])["frames_dropped"])' <paused.json)
[ "$dropped" -gt 0 ] || fail "the pause dropped no frame: $(cat paused.json)"
check_packets paused.csv 30 paused.json || fail "the packets of paused.mkv"
sound_length paused.mkv 5
in_sync paused.mkv
python3 - short.samples <<'PY' || fail "a stream of short songs grows: $(cat short.samples)"
import sys
samples = [list(map(int, line.split())) for line in open(sys.argv[1]) if len(line.split()) == 4]
# The least of the last four samples against the most of the four after the first 50 songs (a
# song's file is open at some samples, not at others).
warm = next(n for n, s in enumerate(samples) if s[0] >= 50)
start, end = samples[warm:warm + 4], samples[-4:]
songs = end[0][0] - start[-1][0]
assert songs >= 150, f"only {songs} songs between the samples"
most, least = [max(s[i] for s in start) for i in (1, 2, 3)], [min(s[i] for s in end) for i in (1, 2, 3)]
grown = least[0] - most[0]
assert grown <= 4 * songs, f"{grown} KiB more resident over {songs} songs"
assert all(a <= b for a, b in zip(least[1:], most[1:])), \
    f"descriptors and threads {most[1:]}, then {least[1:]}"
print(f"{songs} short songs: {grown:+d} KiB resident, {least[1]} descriptors, {least[2]} threads")
PY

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
