#!/usr/bin/env bash
# A desktop GStreamer player shows Lumora: Parole, under a private X server and a private sound
# server and D-Bus session, with its settings (xfconf channel parole: /audio/visualization-enabled
# and /audio/visualization-name, which holds the element's name, as its Settings dialog stores
# them) choosing the element, plays a song; the window then shows the marks' saturated colours.
#
#   parole_test.sh [SCREENSHOT.png]     also keeps the window's picture there
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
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
parole "$work/song.ogg" >"$work/parole.log" 2>&1 &
player=$!
stop_player() { kill "$player" 2>/dev/null; wait "$player" 2>/dev/null; }
cleanup_hooks=(stop_player "${cleanup_hooks[@]}")

# After a few seconds of play the window holds the marks: saturated colours (the player's own
# controls are grey, its one blue slider small), thousands of pixels of them. Some segments draw
# paler colours and a loaded machine starts the player late, so the window is looked at every
# second and a half, up to ten times.
mark_pixels() {
    convert "$1" -format %c histogram:info:- | awk -F'[(),:]+' '
        { r = $3; g = $4; b = $5; hi = r; lo = r
          if (g > hi) hi = g; if (b > hi) hi = b; if (g < lo) lo = g; if (b < lo) lo = b
          if (hi - lo >= 120) n += $1 }
        END { print n + 0 }'
}
sleep 3
best=0
for _ in $(seq 10); do
    sleep 1.5
    import -window root "$work/window.png"
    marks=$(mark_pixels "$work/window.png")
    if [ "$marks" -gt "$best" ]; then
        best=$marks
        cp "$work/window.png" "$work/best.png"
    fi
    [ "$best" -lt 2000 ] || break
done
[ -z "$keep" ] || cp "$work/best.png" "$keep"
echo "parole: $best pixels of the marks' colours in the window"
[ "$best" -ge 2000 ] || { cat "$work/parole.log" >&2; fail "Parole's window shows no Lumora traces"; }
