#!/usr/bin/env bash
# Shotcut itself reads this build's filter: Shotcut finds its QML filters only in
# share/shotcut/qml/filters beside its binary, so a copy of the system's shotcut runs from a
# private folder holding the system's filters and this build's lumora/, with the private MLT
# repository, a private HOME and X server. Shotcut lists a filter only when its meta.qml loads
# and MLT has the service it names; its log says so for each ("added filter"), and the main
# window is made once all are read.
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
shotcut=$(command -v shotcut) || fail "no shotcut (scripts/install-deps.sh mlt)"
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
ln -s "$LUMORA_MLT_DATA/../shotcut/lumora" "$prefix/share/shotcut/qml/filters/lumora"

"$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 1280x720 >"$work/display" ||
    fail "no private X server"
pid=
cleanup_shotcut() {
    [ -z "$pid" ] || { kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup_shotcut EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
(
    cd "$work"
    export DISPLAY HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run \
        XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
    DISPLAY=$(cat "$work/display")
    exec "$prefix/bin/shotcut" >"$work/shotcut.log" 2>&1
) &
pid=$!

# The main window made (every filter read), or Shotcut gone; a minute at most.
for _ in $(seq 600); do
    grep -q '<MainWindow::MainWindow> end' "$work/shotcut.log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '<MainWindow::MainWindow> end' "$work/shotcut.log" ||
    { tail -n 20 "$work/shotcut.log" >&2; fail "Shotcut did not start"; }
grep -A1 'reading filter metadata "lumora"' "$work/shotcut.log" | grep -q 'added filter "Lumora"' ||
    { grep -A3 'reading filter metadata "lumora"' "$work/shotcut.log" >&2
      fail "Shotcut does not list the filter Lumora"; }
echo "$(grep -o 'Shotcut version [^ ]*' "$work/shotcut.log" | head -n 1): lists Lumora"
