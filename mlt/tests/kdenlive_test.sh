#!/usr/bin/env bash
# A Kdenlive project with Lumora on the master (master.kdenlive: the MLT XML of Kdenlive 22.12, a
# song on an audio track, its black track, the mix and qtblend compositions of its tracks, and
# the effect among the project tractor's filters) rendered by melt as Kdenlive renders it: every
# frame is lumora render's frame of the song. qtblend draws through Qt, which wants an X server:
# a private one (scripts/x-server.sh).
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
"$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 640x480 >"$work/display" ||
    fail "no private X server"
cleanup_x() {
    "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup_x EXIT
export DISPLAY
DISPLAY=$(cat "$work/display")

# rate | fps (num den) | WxH
cases=(
    "48000|25 1|320x180"
    "44100|30 1|256x144"
)
for case in "${cases[@]}"; do
    IFS='|' read -r rate fps size <<<"$case"
    read -r num den <<<"$fps"
    name="$rate Hz, $num/$den fps, $size"
    song "$work/song.wav" "$rate" 4
    frames=$((4 * num / den))
    out=$(python3 -c "t = ($frames - 1) * $den / $num; print(f'00:00:{t:06.3f}')")
    sed -e "s|@ROOT@|$work|" -e "s|@NUM@|$num|" -e "s|@DEN@|$den|" -e "s|@WIDTH@|${size%x*}|g" \
        -e "s|@HEIGHT@|${size#*x}|g" -e "s|@OUT@|$out|g" -e "s|@LENGTH@|$frames|" \
        "$(dirname "$0")/master.kdenlive" >"$work/project.kdenlive"
    rendered "$work/render.rgb" "$work/song.wav" "$size" "$num/$den"
    melted "$work/melt.rgb" "" "$rate" "" "$work/project.kdenlive"
    same_frames "$name" "$work/melt.rgb" "$work/render.rgb" $((${size%x*} * ${size#*x} * 3))
    [ "$(stat -c %s "$work/melt.rgb")" -eq "$(stat -c %s "$work/render.rgb")" ] ||
        fail "$name: melt rendered another number of frames than lumora render"
done
