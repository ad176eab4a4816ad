#!/usr/bin/env bash
# The source in OBS Studio itself: Debian's obs under a private X server with Mesa's llvmpipe, a
# private HOME with the built module in OBS's per-user plug-in folder, and a profile and a scene
# collection written here: a Media Source playing a generated song with sharp attacks (with
# --sound loop, a song of 3.6 s that it loops; with --sound vlc, a VLC Video Source playing it as
# the sound of a small video, outside the canvas), and a Lumora source drawing it over the whole
# canvas. OBS records 10 s (--startrecording) and is then
# closed as a user closes it: its window gets the window manager's WM_DELETE_WINDOW. (Not by
# SIGINT: OBS 29 closes its window from inside its SIGINT handler, in the middle of whatever the
# main thread was doing, and crashes or hangs in about one run in 35, with or without a Lumora
# source; docs/obs.md.) The recording's picture must show each attack within one frame of its
# sound (scripts/av-sync.py, which finds no attack in flat traces), and OBS must exit cleanly
# with its own "Number of memory leaks: 0".
#
#   obs_studio_test.sh LUMORA_OBS_SO LUMORA_SO DATA_DIR [--screenshot FILE] [--sound loop|vlc]
#
# --screenshot FILE: a screenshot of OBS's window, the source in the preview (docs/obs.md's).
set -euo pipefail
usage="usage: $0 LUMORA_OBS_SO LUMORA_SO DATA_DIR [--screenshot FILE] [--sound media|loop|vlc]"
[ $# -ge 3 ] || { echo "$usage" >&2; exit 2; }
plugin=$(realpath "$1")
module=$(realpath "$2")
data=$(realpath "$3")
shift 3
screenshot=
sound=media
while [ $# -ge 2 ]; do
    case $1 in
    --screenshot) screenshot=$(realpath -m "$2") ;;
    --sound) sound=$2 ;;
    *) break ;;
    esac
    shift 2
done
case $#:$sound in
0:media | 0:loop | 0:vlc) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
scripts=${LUMORA_SCRIPTS:?LUMORA_SCRIPTS names the scripts folder of the repository}
command -v obs >/dev/null || { echo "obs_studio_test: obs not found (scripts/install-deps.sh obs)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "obs_studio_test: xdotool not found (scripts/install-deps.sh obs)" >&2; exit 1; }

work=$(mktemp -d)
obs_pid=
cleanup() {
    if [ -n "$obs_pid" ] && kill -0 "$obs_pid" 2>/dev/null; then
        kill -KILL "$obs_pid" 2>/dev/null || true
    fi
    "$scripts/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "obs_studio_test: $*" >&2
    exit 1
}

# 14 s with a burst every half second from 1.5 s to 8 s: a sharp attack out of silence, decaying
# within 0.15 s, on both channels; silence around them, so the recording, which starts a little
# after the song and ends a little before OBS, holds each attack whole in sound and picture. OBS
# starts a Media Source's sound at a video frame's time, and frame T shows what came before T:
# the attacks lie half a frame off the frame grid (1/60 s into each half second), so the first
# frame to show each comes half a frame after it.
# Looped: 3.6 s with a burst every half second from 0.5 s to 3 s, played over and over.
song=$work/song.wav
attacks="1.5\,8" length=14 looping=false
[ "$sound" = loop ] && attacks="0.5\,3.2" length=3.6 looping=true
burst="between(t\,$attacks)*0.9*exp(-mod(t+0.5-1/60\,0.5)/0.04)"
ffmpeg -v error -f lavfi \
    -i "aevalsrc='$burst*sin(2*PI*440*t)|$burst*sin(2*PI*660*t)':s=48000:d=$length" "$song"
if [ "$sound" = vlc ]; then
    # The song as the sound of a video of 64x36 at 30 fps, which OBS times by its frames.
    [ -f /usr/lib/x86_64-linux-gnu/obs-plugins/vlc-video.so ] ||
        fail "OBS's VLC Video Source not found (scripts/install-deps.sh obs)"
    ffmpeg -v error -f lavfi -i color=c=gray:s=64x36:r=30:d=14 -i "$song" -c:v mjpeg \
        -c:a flac -shortest "$work/song.mkv"
    song=$work/song.mkv
    sound_source='{"id": "vlc_source", "versioned_id": "vlc_source", "name": "Song",
   "settings": {"playlist": [{"value": "'"$song"'", "hidden": false, "selected": false}],
                "loop": false}}'
else
    sound_source='{"id": "ffmpeg_source", "versioned_id": "ffmpeg_source", "name": "Song",
   "settings": {"local_file": "'"$song"'", "is_local_file": true, "looping": '$looping',
                "restart_on_activate": true}}'
fi

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
config=$XDG_CONFIG_HOME/obs-studio
plugins=$config/plugins/lumora-obs
mkdir -p "$plugins/bin/64bit" "$plugins/data" "$config/basic/profiles/Lumora" \
    "$config/basic/scenes" "$work/recordings"
cp "$plugin" "$plugins/bin/64bit/lumora-obs.so"
cp "$module" "$plugins/bin/lumora.so"
cp -r "$data/." "$plugins/data/"

# No first-run wizard, no question on exit while recording.
cat >"$config/global.ini" <<EOF
[General]
FirstRun=true
ConfirmOnExit=false
Pre19Defaults=false
Pre21Defaults=false
Pre23Defaults=false
Pre24.1Defaults=false
[Basic]
Profile=Lumora
ProfileDir=Lumora
SceneCollection=Lumora
SceneCollectionFile=Lumora
[BasicWindow]
WarnBeforeStoppingRecord=false
WarnBeforeStoppingStream=false
EOF
# 960x540 at 30 fps: a canvas tall enough for the traces' whole swing (a byte's 255 rows each
# way of the middle row); H.264 and AAC into Matroska.
cat >"$config/basic/profiles/Lumora/basic.ini" <<EOF
[General]
Name=Lumora
[Video]
BaseCX=960
BaseCY=540
OutputCX=960
OutputCY=540
FPSType=0
FPSCommon=30
[Audio]
SampleRate=48000
ChannelSetup=Stereo
[Output]
Mode=Simple
[SimpleOutput]
FilePath=$work/recordings
RecFormat=mkv
RecQuality=Stream
StreamEncoder=x264
VBitrate=2500
ABitrate=160
Preset=veryfast
EOF
cat >"$config/basic/scenes/Lumora.json" <<EOF
{"name": "Lumora", "current_scene": "Scene", "current_program_scene": "Scene",
 "scene_order": [{"name": "Scene"}],
 "sources": [
  {"id": "scene", "versioned_id": "scene", "name": "Scene",
   "settings": {"id_counter": 2, "items": [
    {"name": "Lumora", "id": 1, "visible": true, "pos": {"x": 0, "y": 0},
     "scale": {"x": 1, "y": 1}, "bounds_type": 0, "align": 5},
    {"name": "Song", "id": 2, "visible": true, "pos": {"x": 2000, "y": 0},
     "scale": {"x": 1, "y": 1}, "bounds_type": 0, "align": 5}]}},
  $sound_source,
  {"id": "lumora", "versioned_id": "lumora", "name": "Lumora",
   "settings": {"audio_source": "Song", "width": 960, "height": 540, "trail": "clear"}}
 ]}
EOF

DISPLAY=$("$scripts/x-server.sh" start "$work/x" 1280x800)
export DISPLAY
# llvmpipe: the same pixels on every machine, with or without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
obs --collection Lumora --profile Lumora --startrecording --disable-updater --multi \
    --disable-shutdown-check >"$work/obs.out" 2>&1 </dev/null &
obs_pid=$!

log() { cat "$config"/logs/*.txt 2>/dev/null || true; }
for _ in $(seq 600); do
    log | grep -q "==== Recording Start" && break
    kill -0 "$obs_pid" 2>/dev/null || fail "OBS ended before recording: $(tail -n 3 "$work/obs.out")"
    sleep 0.1
done
log | grep -q "==== Recording Start" || fail "OBS did not start recording in 60 s"
sleep 5
if [ -n "$screenshot" ]; then
    # Of a few, the one with the most drawn (the largest PNG): the traces mid-attack.
    for n in 1 2 3 4 5 6; do
        import -window root "$work/shot$n.png"
        sleep 0.07
    done
    cp "$(ls -S "$work"/shot*.png | head -n 1)" "$screenshot"
    echo "wrote $screenshot"
fi
sleep 5
# The main window (its title names the profile), closed as by its close button.
window=$(xdotool search --name "Profile: Lumora" | head -n 1)
[ -n "$window" ] || fail "no OBS window titled with the profile"
"$scripts/x-close-window.py" "$window" || fail "could not close OBS's window"
status=0
for _ in $(seq 600); do
    kill -0 "$obs_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$obs_pid" 2>/dev/null && fail "OBS still runs 60 s after its window was closed"
wait "$obs_pid" || status=$?
obs_pid=
if [ "$status" -ne 0 ]; then
    # OBS's own crash report, where it wrote one, says where.
    for report in "$config"/crashes/*; do
        [ -f "$report" ] && sed -n '1,40p' "$report" >&2
    done
    tail -n 20 "$work/obs.out" >&2
    fail "OBS exited with status $status after its window was closed"
fi

log | grep -q "lumora-obs.so" || fail "OBS did not load lumora-obs.so"
if log | grep -q "\[lumora-obs\]"; then
    fail "the source logged: $(log | grep "\[lumora-obs\]" | head -n 1)"
fi
log | grep -q "Number of memory leaks: 0" ||
    fail "OBS did not exit cleanly: $(log | grep "memory leaks" || echo "no leak count in its log")"

recordings=("$work"/recordings/*.mkv)
[ ${#recordings[@]} -eq 1 ] && [ -s "${recordings[0]}" ] || fail "no recording in $work/recordings"
# Frame T draws the samples before T, so an attack shows in the first frame after it: up to one
# frame (33.3 ms at 30 fps) later, and 2 ms for the encoders' rounding. The Media Source starts
# its sound at a frame's time (and a loop again), the attacks half a frame off the grid; VLC
# starts it anywhere in a frame, so an attack may come just after a frame and show a whole frame
# later: 2 ms more.
within=0.0353
[ "$sound" = vlc ] && within=0.0373
"$scripts/av-sync.py" "${recordings[0]}" --within "$within" ||
    fail "the recording's picture does not keep time with its sound"
echo "obs_studio_test: recorded, in step, exited cleanly"
