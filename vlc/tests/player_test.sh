#!/usr/bin/env bash
# VLC itself shows Lumora: cvlc (VLC without its interface) with its X11 video output under a
# private X server, run as a user without privileges (VLC refuses root; scripts/unprivileged.sh),
# plays a song with the visualisation chosen as the preferences save it (audio-visual=lumora in
# VLC's configuration file); the window then shows Lumora's picture: every lit pixel belongs to
# one of the module's cross marks in the programme's colours (gst/tests/cross_marks.py, through
# gst/tests/watch_marks.sh).
#
# The same check must refuse VLC's own scope (--audio-visual=visual --effect-list=scope), drawn
# in the same window, so that it proves what it claims.
#
#   player_test.sh [SCREENSHOT.png]     also keeps the window's picture there
# Environment: LUMORA_SCRIPTS (scripts/), VLC_PLUGIN_PATH (the build tree's vlc/).
set -euo pipefail
keep=${1:-}
work=$(mktemp -d)
chmod 755 "$work"
player=""
cleanup() {
    [ -z "$player" ] || kill "$player" 2>/dev/null || true
    "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$(basename "$0"): FAIL: $*" >&2
    exit 1
}
source "$(dirname "$0")/../../gst/tests/watch_marks.sh"
command -v cvlc >/dev/null || fail "no cvlc (scripts/install-deps.sh vlc)"
# nobody may not reach the build tree (a checkout under /root): the module, and the Lumora module
# one folder above it as in the build tree, are copied where it can.
mkdir -p "$work/build/vlc"
cp "$VLC_PLUGIN_PATH"/*_plugin.so "$work/build/vlc/" 2>/dev/null || true
cp "$VLC_PLUGIN_PATH/../lumora.so" "$work/build/" 2>/dev/null || true
chmod -R a+rX "$work/build"
export VLC_PLUGIN_PATH=$work/build/vlc
DISPLAY=$("$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 800x600)
export DISPLAY

# A song whose traces swing over the picture.
ffmpeg -v error -f lavfi -i "aevalsrc=0.8*sin(2*PI*330*t)|0.6*sin(2*PI*550*t):s=44100:d=20" \
    -c:a pcm_s16le "$work/song.wav"
chmod 644 "$work/song.wav"

# VLC's window into FILE (there is none before VLC opens its video output).
shot() {
    local window
    window=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && import -window "$window" "$1"
}

# look NAME ARGS...: cvlc plays the song with ARGS, and its window is looked at every second, up
# to thirty times, for Lumora's picture (watch_marks.sh; NAME=scope is the run drawn by VLC's
# own scope). Prints the check's last status and the looks that saw a drawing.
look() {
    local name=$1 result
    shift
    "$LUMORA_SCRIPTS/unprivileged.sh" "$work/$name" cvlc --aout=adummy --vout=xcb_x11 \
        --no-video-title-show --no-osd --play-and-exit "$@" "$work/song.wav" \
        >"$work/$name.log" 2>&1 &
    player=$!
    result=$(watch_marks "$name" scope 30 1 shot)
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    player=""
    # Only once this player has gone, so that the next run's window is the only one.
    echo "$result"
}

read -r status drawn < <(look scope --audio-visual=visual --effect-list=scope \
    --effect-width=640 --effect-height=480)
[ "$status" -ne 0 ] || fail "VLC's own scope passed for Lumora's picture"
[ "$drawn" -ge 1 ] ||
    { cat "$work/scope.log" >&2; fail "VLC's scope drew nothing: the check would prove nothing"; }
echo "player: VLC's own scope drew, and the check refused it"

# Lumora chosen in VLC's configuration file, as Tools > Preferences saves it.
mkdir -p "$work/lumora/home/.config/vlc"
cat >"$work/lumora/home/.config/vlc/vlcrc" <<'RC'
[lumora]
lumora-width=640
lumora-height=480
[core]
audio-visual=lumora
RC
read -r status drawn < <(look lumora)
[ "$status" -eq 0 ] || { cat "$work/lumora.log" >&2; fail "VLC's window shows no Lumora picture"; }
[ -z "$keep" ] || cp "$work/lumora.png" "$keep"
echo "player: VLC's window shows Lumora's cross marks"
