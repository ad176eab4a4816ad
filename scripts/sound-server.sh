#!/usr/bin/env bash
# A private sound server for the player's tests and benchmark, reached through the PulseAudio
# protocol as desktops offer it: PulseAudio itself, or PipeWire with its PulseAudio server
# (pipewire-pulse) and its session manager (wireplumber), as Debian's GNOME runs it. Either way
# it has two outputs and an input, made the same way:
#
#   Speakers (lumora_null)          a null sink, the default output: its monitor is what
#                                   `lumora play --capture` takes by default
#   Microphone (lumora_mic)         the default input, a source that hears what is played into
#   Microphone-feed (lumora_mic_feed)   this second null sink (paplay --device=lumora_mic_feed)
#
# Everything it keeps lives in the directory given; clients reach it through the PULSE_SERVER it
# prints. It runs as root too (as CI does). Nothing of a desktop's own sound server, session bus
# or sound cards is touched.
#
#   scripts/sound-server.sh start DIR   prints PULSE_SERVER=unix:...
#   scripts/sound-server.sh stop DIR    ends it and waits until it has gone
#   scripts/sound-server.sh kill DIR    kills it at once (SIGKILL), as a crash would
#   scripts/sound-server.sh skew DIR NAME PPM
#                                       adds an input NAME (a pipe source, its description
#                                       NAME too) that hears a steady 1 kHz tone from a device
#                                       whose clock runs PPM parts per million fast (or slow,
#                                       negative) against this machine's (scripts/paced-tone.py)
#
# LUMORA_SOUND_SERVER=pulseaudio (the default) or pipewire chooses the server.
set -euo pipefail

usage() {
    echo "usage: $0 start|stop|kill DIR | skew DIR NAME PPM" \
        "(LUMORA_SOUND_SERVER=pulseaudio|pipewire)" >&2
    exit 2
}
[ $# -eq 2 ] || { [ $# -eq 4 ] && [ "$1" = skew ]; } || usage
action=$1
dir=$(realpath -m "$2")
server=${LUMORA_SOUND_SERVER:-pulseaudio}

# The processes to end: the skewed inputs' writers, PulseAudio's from its pid file, PipeWire's
# (the PulseAudio server first, then the session manager, PipeWire and the bus) from the list
# written at the start.
pids_of() {
    cat "$dir"/skew-*.pid 2>/dev/null || true
    cat "$dir/runtime/pid" 2>/dev/null || true
    tac "$dir/pids" 2>/dev/null || true
}

wait_gone() {
    local pid=$1
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# A private home, runtime, state and configuration.
private=(HOME="$dir/home" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/runtime"
    PULSE_STATE_PATH="$dir/home" XDG_CONFIG_HOME="$dir/home/config"
    XDG_STATE_HOME="$dir/home/state" XDG_DATA_HOME="$dir/home/data" PIPEWIRE_RUNTIME_DIR="$dir")

start_pulseaudio() {
    command -v pulseaudio >/dev/null ||
        { echo "sound-server: pulseaudio not found (scripts/install-deps.sh player)" >&2; exit 1; }
    env "${private[@]}" DBUS_SESSION_BUS_ADDRESS=disabled: \
        pulseaudio --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 -n \
        --high-priority=no --realtime=no --disallow-exit=no \
        --log-target="file:$dir/pulseaudio.log" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        </dev/null
    socket=$dir/native
}

# Each daemon in the background, its output in its log, its pid in $dir/pids.
background() {
    local name=$1
    shift
    env "${private[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" "$@" \
        </dev/null >>"$dir/$name.log" 2>&1 &
    echo $! >>"$dir/pids"
}

start_pipewire() {
    for program in pipewire pipewire-pulse wireplumber dbus-daemon; do
        command -v $program >/dev/null || {
            echo "sound-server: $program not found (scripts/install-deps.sh player)" >&2
            exit 1
        }
    done
    # The session manager leaves the machine's sound cards, cameras and Bluetooth alone.
    mkdir -p "$dir/home/config/wireplumber/main.lua.d" \
        "$dir/home/config/wireplumber/bluetooth.lua.d"
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' \
        'libcamera_monitor.enabled = false' \
        >"$dir/home/config/wireplumber/main.lua.d/60-lumora-no-devices.lua"
    echo 'bluez_monitor.enabled = false' \
        >"$dir/home/config/wireplumber/bluetooth.lua.d/60-lumora-no-devices.lua"
    : >"$dir/pids"
    # A socket left by a server that was killed would pass for the new one's before it listens.
    rm -f "$dir/bus" "$dir/pipewire-0" "$dir/pipewire-0.lock"
    # wireplumber needs a session bus: a private one.
    background dbus dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus"
    for _ in $(seq 50); do
        [ -S "$dir/bus" ] && break
        sleep 0.1
    done
    background pipewire pipewire
    for _ in $(seq 50); do
        [ -S "$dir/pipewire-0" ] && break
        sleep 0.1
    done
    background wireplumber wireplumber
    background pipewire-pulse pipewire-pulse
    socket=$dir/runtime/native # PULSE_RUNTIME_PATH's
}

case "$action" in
start)
    mkdir -p "$dir/runtime" "$dir/home"
    chmod 700 "$dir" "$dir/runtime"
    case "$server" in
    pulseaudio) start_pulseaudio ;;
    pipewire) start_pipewire ;;
    *) usage ;;
    esac
    pulse() { PULSE_SERVER="unix:$socket" timeout 5 pactl "$@"; }
    for _ in $(seq 100); do
        pulse info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! pulse info >/dev/null 2>&1; then
        echo "sound-server: $server did not start (see the logs in $dir)" >&2
        exit 1
    fi
    {
        pulse load-module module-null-sink sink_name=lumora_null \
            sink_properties=device.description=Speakers
        pulse load-module module-null-sink sink_name=lumora_mic_feed \
            sink_properties=device.description=Microphone-feed
        pulse load-module module-remap-source source_name=lumora_mic \
            master=lumora_mic_feed.monitor source_properties=device.description=Microphone
        pulse set-default-sink lumora_null
        pulse set-default-source lumora_mic
    } >/dev/null || { echo "sound-server: $server refused the devices" >&2; exit 1; }
    # PipeWire's session manager takes the defaults up once it runs.
    for _ in $(seq 100); do
        if pulse info 2>/dev/null | grep -q '^Default Source: lumora_mic$' &&
            pulse info 2>/dev/null | grep -q '^Default Sink: lumora_null$'; then
            echo "$socket" >"$dir/socket"
            echo "PULSE_SERVER=unix:$socket"
            exit 0
        fi
        sleep 0.1
    done
    echo "sound-server: $server did not take up its default devices (see the logs in $dir)" >&2
    exit 1
    ;;
skew)
    [[ $3 =~ ^[a-z0-9_-]+$ ]] || { echo "sound-server: an input's name is letters, digits, - and _: $3" >&2; exit 2; }
    socket=$(cat "$dir/socket")
    fifo=$dir/skew-$3.fifo
    # The source makes its FIFO and reads what is written into it, at the writer's pace.
    PULSE_SERVER="unix:$socket" timeout 5 pactl load-module module-pipe-source source_name="$3" \
        file="$fifo" format=float32le rate=48000 channels=2 \
        source_properties=device.description="$3" >/dev/null ||
        { echo "sound-server: $server refused the pipe source $3" >&2; exit 1; }
    "$(dirname "$0")/paced-tone.py" "$fifo" "$4" </dev/null >"$dir/skew-$3.log" 2>&1 &
    echo $! >"$dir/skew-$3.pid"
    ;;
stop | kill)
    signal=TERM
    [ "$action" = kill ] && signal=KILL
    pids=$(pids_of)
    for pid in $pids; do
        kill -s $signal "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait_gone "$pid" || { kill -9 "$pid" 2>/dev/null || true; wait_gone "$pid" || true; }
    done
    rm -f "$dir"/skew-*.pid "$dir/runtime/pid" "$dir/pids" "$dir/native" "$dir/runtime/native" "$dir/bus" \
        "$dir/pipewire-0" "$dir/pipewire-0.lock"
    ;;
*)
    usage
    ;;
esac
