#!/usr/bin/env bash
# Plays the scenario on every target and requires the same digest lines, byte for byte:
#   native        build/default/lumora_scenario  + lumora.so
#   lowered x87   the same, with the host lowering the x87 mode before every call
#   32-bit x86    build/linux32/lumora_scenario  + lumora.so   under qemu-i386
#   64-bit Win    build/win64/lumora_scenario.exe + lumora.dll  under wine64
#   32-bit Win    build/win32/lumora_scenario.exe + lumora.dll  under wine (Debian's wine32), the
#                 DLL that 32-bit host players load
# Where this kernel runs no 32-bit x86 program (built without IA32 emulation), wine's 32-bit loader
# runs through qemu-i386: the script registers qemu-i386 with binfmt_misc for its run (as root, or
# through password-less sudo) and takes the registration back when it ends.
#
# A target that cannot run fails the check in CI (CI=true), with wine's or qemu's own message;
# elsewhere the last line names it. The builds must exist (make test-cross builds them). Outputs
# go to build/crosscheck/.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/crosscheck
mkdir -p "$out"
# fixme-all: wine's own error messages stay, in each target's .err, shown when the target fails.
# No Mono, Gecko or Internet Explorer: the scenario needs none, and registering Internet
# Explorer's 32-bit half alone costs most of a minute under qemu-i386.
export WINEPREFIX=$PWD/build/wine WINEDEBUG=fixme-all
export WINEDLLOVERRIDES="mscoree,mshtml=;iexplore.exe=d"

wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || [ ! -x /usr/lib/wine/wine64 ] || wine64=/usr/lib/wine/wine64
[ -n "$wine64" ] || { echo "crosscheck: wine64 not found (scripts/install-deps.sh cross)" >&2; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Debian's wine32 installs the 32-bit loader here; /usr/bin/wine (package wine) only chooses one.
wine32=/usr/lib/wine/wine
[ -x "$wine32" ] || wine32=$(command -v wine || true)

failed=0
reference=""
cannot_run=()

# cannot_run NAME REASON [FILE]: a target that cannot run here fails in CI; elsewhere it is named
# in the last line. FILE holds the message of the program that refused.
cannot_run() {
    local name=$1 reason=$2 file=${3:-}
    if [ "${CI:-}" = true ]; then
        echo "FAIL $name: cannot run: $reason" >&2
        [ -z "$file" ] || cat "$file" >&2
        failed=1
    else
        echo "crosscheck: $name cannot run here: $reason"
        [ -z "$file" ] || sed 's/^/    /' "$file"
        cannot_run+=("$name ($reason)")
    fi
}

# register_i386: 32-bit x86 programs run through qemu-i386 until the script ends. The pattern is
# the ELF header of a 32-bit x86 program or shared object; F opens qemu-i386 now, so the
# registration holds in any mount namespace. The name is this run's own, so that runs side by side
# take back only their own registration.
binfmt=/proc/sys/fs/binfmt_misc
i386_binfmt=""
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
register_i386() {
    local qemu
    if ! qemu=$(command -v qemu-i386); then
        echo "qemu-i386 not found (scripts/install-deps.sh cross)"
        return 1
    fi
    if [ ! -e "$binfmt/register" ]; then
        "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
    fi
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf ':lumora-i386-%s:M::%s:%s:%s:F\n' $$ "$magic" "$mask" "$qemu" |
        "${as_root[@]}" tee "$binfmt/register" >/dev/null || return 1
    i386_binfmt=lumora-i386-$$
}
take_back_i386() {
    [ -z "$i386_binfmt" ] || echo -1 | "${as_root[@]}" tee "$binfmt/$i386_binfmt" >/dev/null || true
}
trap take_back_i386 EXIT

# wine32_runs: whether wine's 32-bit loader starts here, registering qemu-i386 when this kernel
# cannot run it; its message (the kernel's, qemu's or wine's) is left in $out/win32.err.
wine32_runs() {
    local probe=$out/win32.err
    if [ -z "$wine32" ]; then
        echo "wine32 is not installed (scripts/install-deps.sh cross)" >"$probe"
        return 1
    fi
    # Another run's registration does not count: that run takes it back when it ends.
    if "$wine32" --version >/dev/null 2>"$probe" &&
        ! compgen -G "$binfmt/lumora-i386-*" >/dev/null; then
        return 0
    fi
    # Exec format error: no IA32 emulation in this kernel.
    {
        echo "this kernel does not run 32-bit x86 programs:"
        cat "$probe"
        echo "registering qemu-i386 with binfmt_misc:"
    } >"$probe.kernel"
    register_i386 >>"$probe.kernel" 2>&1 || { mv "$probe.kernel" "$probe"; return 1; }
    "$wine32" --version >/dev/null 2>"$probe" && return 0
    cat "$probe" >>"$probe.kernel"
    mv "$probe.kernel" "$probe"
    return 1
}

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

# Before wine64 first runs: wine64 sets up the prefix's 32-bit half with wine's 32-bit loader.
wine32_status=fails
wine32_runs && wine32_status=runs
# Under qemu-i386 7.2 wine needs the whole 4 GiB guest address space reserved up front: qemu takes
# wine's MAP_FIXED_NOREPLACE requests for mere hints and, without the reservation, places its first
# mappings over 0x7ffe0000, where wine maps the shared user data ("failed to map the shared user
# data"). Only wine's processes get it (both loaders start 32-bit ones); natively it is not read.
wine=(env QEMU_RESERVED_VA=0xffff0000)

# The prefix, made once by wineboot with its 64-bit half and, where wine32 runs, its 32-bit half
# (a prefix made before wine32 was installed lacks it and is made again). Waiting here for every
# wine process to end keeps the setup out of the first target's time and its time-outs.
prefix() {
    if [ "$wine32_status" = runs ] && [ -d "$WINEPREFIX" ] &&
        [ ! -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
        rm -rf "$WINEPREFIX"
    fi
    [ ! -e "$WINEPREFIX/system.reg" ] || return 0
    local start=$SECONDS
    "${wine[@]}" "$wine64" wineboot --init && "$wineserver" -w
    echo "crosscheck: wine prefix made in $((SECONDS - start)) s" >&3
}
if ! prefix 3>&1 >"$out/prefix.err" 2>&1; then
    echo "FAIL wine: wineboot could not make the prefix $WINEPREFIX" >&2
    cat "$out/prefix.err" >&2
    exit 1
fi

aarch64=(qemu-aarch64 -L /usr/aarch64-linux-gnu build/aarch64/lumora_scenario)

play native build/default/lumora_scenario build/default/lumora.so
play lowered-x87 build/default/lumora_scenario --host-x87-mode 087F build/default/lumora.so
play toward-zero build/default/lumora_scenario --host-toward-zero build/default/lumora.so
play portable build/portable/lumora_scenario build/portable/lumora.so
play portable-rtz build/portable/lumora_scenario --host-toward-zero build/portable/lumora.so
play linux32 qemu-i386 build/linux32/lumora_scenario build/linux32/lumora.so
play win64 "${wine[@]}" "$wine64" build/win64/lumora_scenario.exe build/win64/lumora.dll
if [ "$wine32_status" = runs ]; then
    play win32 "${wine[@]}" "$wine32" build/win32/lumora_scenario.exe build/win32/lumora.dll
else
    cannot_run win32 "wine's 32-bit loader does not start" "$out/win32.err"
fi
play aarch64 "${aarch64[@]}" build/aarch64/lumora.so
play aarch64-rtz "${aarch64[@]}" --host-toward-zero build/aarch64/lumora.so
play wasm32 node --no-warnings tools/scenario/scenario.mjs build/wasm32/lumora.wasm

[ "$failed" -eq 0 ] || exit 1
if [ ${#cannot_run[@]} -eq 0 ]; then
    echo "crosscheck: every target drew the same frames"
else
    except=$(printf '%s, ' "${cannot_run[@]}")
    echo "crosscheck: every target drew the same frames, except ${except%, }, which could not run"
fi
