#!/usr/bin/env bash
# A desktop GStreamer player shows Lumora: Parole, under a private X server and a private sound
# server and D-Bus session, with its settings (xfconf channel parole: /audio/visualization-enabled
# and /audio/visualization-name, which holds the element's name, as its Settings dialog stores
# them) choosing the element, plays a song; the window then shows Lumora's picture: in its black
# picture area every lit pixel belongs to one of the module's cross marks (cross_marks.py).
#
# Parole asks for the element only where its factory exists; without it playbin draws its own
# default visualisation. So the same is first run with GStreamer finding no lumora: the window
# must then show a picture drawn by something else, and the check must refuse it.
#
#   parole_test.sh [SCREENSHOT.png]     also keeps the window's picture there
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
source "$(dirname "$0")/watch_marks.sh"
keep=${1:-}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
stop_x() { "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x"; }
DISPLAY=$("$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 800x600)
export DISPLAY
cleanup_hooks+=(stop_x)
stop_sound() { "$LUMORA_SCRIPTS/sound-server.sh" stop "$work/sound"; }
export "$("$LUMORA_SCRIPTS/sound-server.sh" start "$work/sound")"
cleanup_hooks+=(stop_sound)
eval "$(dbus-launch --sh-syntax)"
stop_bus() { kill "$DBUS_SESSION_BUS_PID"; }
cleanup_hooks+=(stop_bus)

xfconf-query -c parole -p /audio/visualization-enabled -n -t bool -s true
xfconf-query -c parole -p /audio/visualization-name -n -t string -s "lumora"
[ "$(xfconf-query -c parole -p /audio/visualization-name)" = "lumora" ] ||
    fail "xfconf did not keep the setting"

# A song whose traces fill the picture.
ffmpeg -v error -f lavfi -i "aevalsrc=0.8*sin(2*PI*330*t)|0.6*sin(2*PI*550*t):s=44100:d=30" \
    -c:a libvorbis "$work/song.ogg"
# look NAME: Parole plays the song (with the environment's GStreamer plug-ins) and the screen is
# looked at every second and a half, up to forty times, for Lumora's picture (watch_marks.sh;
# NAME=without is the run drawn by something else). Prints the check's last status and the looks
# that saw a drawing.
look() {
    local name=$1 player result
    # The registry first (a new one scans every plug-in), so that the player starts at once.
    gst-inspect-1.0 playbin >/dev/null
    parole "$work/song.ogg" >"$work/$name.log" 2>&1 &
    player=$!
    sleep 2
    result=$(watch_marks "$name" without 40 1.5 import -window root)
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    # Only once this player has gone: the next one would hand its song to this one and quit.
    echo "$result"
}

# Without the element: playbin's own visualisation, which the check must refuse.
mkdir -p "$work/no-plugins"
read -r status drawn < <(GST_PLUGIN_PATH="$work/no-plugins" GST_REGISTRY_1_0="$work/no-plugins.bin" look without)
[ "$status" -ne 0 ] || fail "without the element Parole's window passed for Lumora's picture"
[ "$drawn" -ge 1 ] ||
    { cat "$work/without.log" >&2; fail "without the element Parole drew nothing: the check would prove nothing"; }
echo "parole: without the element another visualisation drew, and the check refused it"

read -r status drawn < <(look with)
[ "$status" -eq 0 ] || { cat "$work/with.log" >&2; fail "Parole's window shows no Lumora picture"; }
[ -z "$keep" ] || cp "$work/with.png" "$keep"
echo "parole: the window shows Lumora's cross marks"
