#!/usr/bin/env bash
# The VLC visualisation against VLC's own scope, side by side in one run: the tests' VLC
# (build/default/vlc/tests/lumora_vlc_host bench, libvlc in its own process) plays a 20 s stereo
# song with sharp attacks at 1920x1080 and 60 fps with
#   --audio-visual=lumora,   --audio-visual=visual --effect-list=scope,   no visualisation,
# each RUNS times (3). The pictures go to libvlc's video callbacks, which copy each one into the
# benchmark's buffer (the same work for both visualisations); the sound to its audio callbacks.
# The best run's CPU time of the whole process (user + system: decoding, the sound, the
# visualisation, the video output) is printed per picture shown, as measured and less the run
# without a visualisation. The scope draws one picture per block of sound (20 a second), Lumora
# the 60 asked for. Goal: Lumora at most 0.75x the scope per picture, less the base.
#
#   bench/vlc_bench.sh         (make bench-vlc builds first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/default}
host=$build/vlc/tests/lumora_vlc_host
[ -x "$host" ] || { echo "bench: build first: $host missing" >&2; exit 1; }
export VLC_PLUGIN_PATH=$build/vlc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
# Prints the best run's "cpu pictures" for one visualisation.
measure() {
    local best="" pictures="" line cpu count
    for _ in $(seq "$runs"); do
        line=$("$host" bench --visual "$1" --lumora "$build/lumora.so" --dir "$work" |
            grep '^bench ')
        cpu=$(awk '{print $3}' <<<"$line")
        count=$(awk '{print $12}' <<<"$line")
        if [ -z "$best" ] || awk "BEGIN { exit !($cpu < $best) }"; then
            best=$cpu
            pictures=$count
        fi
    done
    echo "$best $pictures"
}

read -r base_cpu _ < <(measure none)
read -r scope_cpu scope_pictures < <(measure scope)
read -r lumora_cpu lumora_pictures < <(measure lumora)
per() { calc "1000 * ($1) / ($2)"; }
scope_per=$(per "$scope_cpu" "$scope_pictures")
lumora_per=$(per "$lumora_cpu" "$lumora_pictures")
scope_net=$(per "$scope_cpu - $base_cpu" "$scope_pictures")
lumora_net=$(per "$lumora_cpu - $base_cpu" "$lumora_pictures")
printf 'vlc: no visualisation: %.3f s of CPU for the 20 s song\n' "$base_cpu"
printf 'vlc: scope:  %.3f s, %d pictures, %.3f ms a picture (%.3f ms less the base)\n' \
    "$scope_cpu" "$scope_pictures" "$scope_per" "$scope_net"
printf 'vlc: lumora: %.3f s, %d pictures, %.3f ms a picture (%.3f ms less the base)\n' \
    "$lumora_cpu" "$lumora_pictures" "$lumora_per" "$lumora_net"
ratio=$(calc "$lumora_net / $scope_net")
verdict=met
awk "BEGIN { exit !($ratio > 0.75) }" && verdict="NOT met"
printf 'vlc: lumora / scope per picture, less the base: %.2fx (goal at most 0.75x: %s)\n' \
    "$ratio" "$verdict"
