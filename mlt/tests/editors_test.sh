#!/usr/bin/env bash
# The editors themselves read this build's descriptions, each started on a private HOME, the
# private MLT repository and a private X server, and stopped once it has read them:
# - Shotcut finds its QML filters only in share/shotcut/qml/filters beside its binary, so a copy
#   of the system's shotcut runs from a private folder holding the system's filters and this
#   build's lumora/. It lists a filter only when its meta.qml loads and MLT has the service it
#   names; its log says so for each ("added filter"), and the main window is made once all are
#   read.
# - Kdenlive takes effects from kdenlive/effects in XDG_DATA_HOME, and opens a project with
#   Lumora on the master (master.kdenlive): its log counts the controls it made for the effect,
#   one per parameter of our description (without it, Kdenlive makes fewer from MLT's metadata).
#   It needs a D-Bus session (dbus-run-session), and a TMPDIR of its own for the lock file that
#   makes it ask, after a killed run, whether to reset its settings.
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
shotcut=$(command -v shotcut) || fail "no shotcut (scripts/install-deps.sh mlt)"
command -v kdenlive >/dev/null || fail "no kdenlive (scripts/install-deps.sh mlt)"
descriptions=$LUMORA_MLT_DATA/..

"$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 1280x720 >"$work/display" ||
    fail "no private X server"
pids=()
# stopped PID: PID killed and waited for.
stopped() {
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# Kdenlive first: dbus-run-session then ends on its own and stops its bus (killed, it cannot).
cleanup_editors() {
    local pid
    [ ! -s "$work/kdenlive.pid" ] || kill -9 "$(cat "$work/kdenlive.pid")" 2>/dev/null || true
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        stopped "$pid"
    done
    "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup_editors EXIT

# started NAME COMMAND...: COMMAND in the background with a private HOME, TMPDIR and runtime
# folder, its output in $work/NAME.log and its process id in $work/NAME.pid.
started() {
    local name=$1 home=$work/$1-home
    shift
    mkdir -p "$home" "$work/$name-tmp" "$work/$name-run"
    chmod 700 "$work/$name-run"
    (
        cd "$work"
        export DISPLAY HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
            XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$work/$name-run TMPDIR=$work/$name-tmp
        DISPLAY=$(cat "$work/display")
        exec "$@" >"$work/$name.log" 2>&1
    ) &
    pids+=($!)
}

# waited NAME PATTERN PID: until NAME's log has a line matching PATTERN or PID is gone, a
# minute at most; true if the line came.
waited() {
    for _ in $(seq 600); do
        grep -Eq "$2" "$work/$1.log" && return 0
        kill -0 "$3" 2>/dev/null || break
        sleep 0.1
    done
    grep -Eq "$2" "$work/$1.log"
}

# Shotcut.
filters=$(dirname "$(readlink -f "$shotcut")")/../share/shotcut/qml/filters
[ -d "$filters" ] || fail "no Shotcut filters at $filters"
prefix=$work/shotcut
mkdir -p "$prefix/bin" "$prefix/share/shotcut/qml/filters"
cp "$shotcut" "$prefix/bin/shotcut"
for file in "$filters"/../../*; do
    [ "$(basename "$file")" = qml ] || ln -s "$(readlink -f "$file")" "$prefix/share/shotcut/"
done
for file in "$filters"/../*; do
    [ "$(basename "$file")" = filters ] ||
        ln -s "$(readlink -f "$file")" "$prefix/share/shotcut/qml/"
done
for file in "$filters"/*; do
    [ "$(basename "$file")" = lumora ] ||
        ln -s "$(readlink -f "$file")" "$prefix/share/shotcut/qml/filters/"
done
ln -s "$descriptions/shotcut/lumora" "$prefix/share/shotcut/qml/filters/lumora"
started shotcut "$prefix/bin/shotcut"
waited shotcut '<MainWindow::MainWindow> end' "${pids[-1]}" ||
    { tail -n 20 "$work/shotcut.log" >&2; fail "Shotcut did not start"; }
grep -A1 'reading filter metadata "lumora"' "$work/shotcut.log" | grep -q 'added filter "Lumora"' ||
    { grep -A3 'reading filter metadata "lumora"' "$work/shotcut.log" >&2
      fail "Shotcut does not list the filter Lumora"; }
echo "$(grep -o 'Shotcut version [^ ]*' "$work/shotcut.log" | head -n 1): lists Lumora"
stopped "${pids[-1]}"
pids=()

# Kdenlive.
song "$work/song.wav" 48000 2
sed -e "s|@ROOT@|$work|" -e "s|@NUM@|25|" -e "s|@DEN@|1|" -e "s|@WIDTH@|640|g" \
    -e "s|@HEIGHT@|360|g" -e "s|@OUT@|00:00:01.960|g" -e "s|@LENGTH@|50|" \
    "$(dirname "$0")/master.kdenlive" >"$work/project.kdenlive"
mkdir -p "$work/kdenlive-home/.local/share/kdenlive/effects"
ln -s "$descriptions/kdenlive/lumora.xml" "$work/kdenlive-home/.local/share/kdenlive/effects/"
# dbus-run-session ends with its command, and then its bus: Kdenlive's own id is the one to stop.
# shellcheck disable=SC2016 # sh's own arguments
started kdenlive dbus-run-session -- sh -c 'kdenlive "$1" & echo $! >"$2"; wait' sh \
    "$work/project.kdenlive" "$work/kdenlive.pid"
made='END parsing of +"lumora" \. Number of found parameters'
waited kdenlive "$made" "${pids[-1]}" ||
    { tail -n 20 "$work/kdenlive.log" >&2; fail "Kdenlive made no Lumora effect of the project"; }
controls=$(grep -Eo "$made [0-9]+" "$work/kdenlive.log" | head -n 1 | grep -Eo '[0-9]+$')
parameters=$(grep -c '<parameter ' "$descriptions/kdenlive/lumora.xml")
[ "$controls" -eq "$parameters" ] ||
    fail "Kdenlive made $controls controls for Lumora, the description has $parameters"
echo "Kdenlive: Lumora on the master with $controls controls"
