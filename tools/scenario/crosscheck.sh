#!/usr/bin/env bash
# Plays the scenario on every target and requires the same digest lines, byte for byte:
#   native        build/default/lumora_scenario  + lumora.so
#   lowered x87   the same, with the host lowering the x87 mode before every call
#   32-bit x86    build/linux32/lumora_scenario  + lumora.so   under qemu-i386
#   64-bit Win    build/win64/lumora_scenario.exe + lumora.dll  under wine64
#   32-bit Win    build/win32/lumora_scenario.exe + lumora.dll  under wine, when this wine can
#                 run 32-bit programs (wine64 alone cannot; the 32-bit code path is then proven by
#                 the 32-bit Linux build)
# The builds must exist (make test-cross builds them). Outputs go to build/crosscheck/.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/crosscheck
mkdir -p "$out"
export WINEPREFIX=$PWD/build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || [ ! -x /usr/lib/wine/wine64 ] || wine64=/usr/lib/wine/wine64
[ -n "$wine64" ] || { echo "crosscheck: wine64 not found (scripts/install-deps.sh cross)" >&2; exit 1; }
wine32=""
if [ -d /usr/lib/i386-linux-gnu/wine/i386-unix ]; then
    wine32=$(command -v wine || true)
fi

failed=0
reference=""

# play NAME COMMAND...: runs one target, times it and compares its lines with the first target's.
play() {
    local name=$1
    shift
    local file=$out/$name.txt start end
    start=$(date +%s%N)
    local status=0
    "$@" >"$file" 2>"$out/$name.err" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL $name: the scenario did not finish (exit status $status)" >&2
        cat "$out/$name.err" >&2
        failed=1
        return
    fi
    end=$(date +%s%N)
    local frames
    frames=$(grep -c '^[0-9]' "$file" || true)
    if [ "$frames" -eq 0 ]; then
        echo "FAIL $name: no frames" >&2
        cat "$out/$name.err" >&2
        failed=1
        return
    fi
    local tenths=$(((end - start) / 100000000))
    printf 'crosscheck: %-12s %5d frames in %3d.%d s\n' "$name" "$frames" $((tenths / 10)) $((tenths % 10))
    if [ -z "$reference" ]; then
        reference=$file
    elif ! cmp -s "$reference" "$file"; then
        echo "FAIL $name: digests differ from $(basename "$reference" .txt); first differences:" >&2
        diff "$reference" "$file" | head -n 20 >&2 || true
        failed=1
    fi
}

aarch64=(qemu-aarch64 -L /usr/aarch64-linux-gnu build/aarch64/lumora_scenario)

play native build/default/lumora_scenario build/default/lumora.so
play lowered-x87 build/default/lumora_scenario --host-x87-mode 087F build/default/lumora.so
play toward-zero build/default/lumora_scenario --host-toward-zero build/default/lumora.so
play portable build/portable/lumora_scenario build/portable/lumora.so
play portable-rtz build/portable/lumora_scenario --host-toward-zero build/portable/lumora.so
play linux32 qemu-i386 build/linux32/lumora_scenario build/linux32/lumora.so
play win64 "$wine64" build/win64/lumora_scenario.exe build/win64/lumora.dll
if [ -n "$wine32" ] && [ -f build/win32/lumora_scenario.exe ]; then
    play win32 "$wine32" build/win32/lumora_scenario.exe build/win32/lumora.dll
else
    echo "crosscheck: win32        skipped: this wine cannot run 32-bit programs"
fi
play aarch64 "${aarch64[@]}" build/aarch64/lumora.so
play aarch64-rtz "${aarch64[@]}" --host-toward-zero build/aarch64/lumora.so
play wasm32 node --no-warnings tools/scenario/scenario.mjs build/wasm32/lumora.wasm

[ "$failed" -eq 0 ] || exit 1
echo "crosscheck: every target drew the same frames"
