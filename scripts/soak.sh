#!/usr/bin/env bash
# The soak: long renders that must neither grow nor leak.
#
#   1. memory: SOAK_SECONDS (10800, three hours) of a generated signal drawn at 1920x1080 with
#      -f null by build/default/lumora; its resident memory is sampled every SOAK_INTERVAL (5)
#      seconds and, after the first SOAK_WARMUP (60) seconds, must stay within 5% of the first
#      sample taken after them. Prints the first, last, smallest and largest samples.
#   2. leaks: SOAK_ASAN_SECONDS (600) of the same signal rendered to H.264 and AAC by the
#      AddressSanitizer build (build/asan/lumora) with LeakSanitizer on: any leak fails.
#
#   scripts/soak.sh [memory|leaks|all]     (make soak runs both after building)
#
# Logs and samples go to build/soak/. Not part of make test.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

seconds=${SOAK_SECONDS:-10800}
asan_seconds=${SOAK_ASAN_SECONDS:-600}
interval=${SOAK_INTERVAL:-5}
warmup=${SOAK_WARMUP:-60}
which=${1:-all}
out=build/soak
mkdir -p "$out"

# A signal that keeps the traces moving: a swept tone on the left, a slowly beating pair on the
# right, 8 kHz 8-bit (about 58 MB an hour; the drawing takes 8 bits a sample anyway).
signal() {
    local length=$1 file=$out/signal-$1.wav
    if [ ! -f "$file" ]; then
        ffmpeg -v error -y -f lavfi -i "aevalsrc=0.8*sin(2*PI*(110+90*sin(t/7))*t)|0.5*sin(2*PI*331*t)+0.4*sin(2*PI*333*t+sin(t/3)):s=8000:d=$length" \
            -c:a pcm_u8 -f wav "$file.part" || return 1
        mv "$file.part" "$file"
    fi
    echo "$file"
}

# Resident memory of a process in KiB, or nothing once it has gone.
resident() {
    sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null || true
}

memory() {
    local input samples=$out/memory.csv pid started now rss status=0
    input=$(signal "$seconds") || return 1
    echo "soak memory: $seconds s of signal at 1920x1080, -f null, sampled every $interval s"
    build/default/lumora render "$input" -f null --size 1920x1080 >"$out/memory.log" 2>&1 &
    pid=$!
    started=$(date +%s)
    echo "seconds,rss_kib" >"$samples"
    while kill -0 "$pid" 2>/dev/null; do
        rss=$(resident "$pid")
        now=$(date +%s)
        [ -n "$rss" ] && echo "$((now - started)),$rss" >>"$samples"
        sleep "$interval"
    done
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$out/memory.log" >&2
        echo "soak memory: the render failed (status $status)" >&2
        return 1
    fi
    tail -n 1 "$out/memory.log"
    # First, last, smallest and largest resident sizes after the warm-up.
    awk -F, -v warmup="$warmup" '
        NR > 1 && $1 >= warmup {
            if (n == 0) { first = $2; low = $2; high = $2 }
            last = $2; n++
            if ($2 < low) low = $2
            if ($2 > high) high = $2
        }
        END {
            if (n == 0) { print "soak memory: no sample after the warm-up; raise SOAK_SECONDS"; exit 1 }
            spread = (high - low) * 100 / first
            printf "soak memory: %d samples after %d s: first %d KiB, last %d KiB, min %d KiB, max %d KiB, spread %.2f%% of the first\n", n, warmup, first, last, low, high, spread
            if (spread > 5) { print "soak memory: resident memory moved by more than 5%"; exit 1 }
        }' "$samples"
}

leaks() {
    local input status=0
    input=$(signal "$asan_seconds") || return 1
    echo "soak leaks: $asan_seconds s rendered to H.264 and AAC under AddressSanitizer and LeakSanitizer"
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=$PWD/host/tests/lsan-suppressions.txt \
        build/asan/lumora render "$input" -o "$out/leaks.mp4" --size 320x240 --preset ultrafast \
        -y >"$out/leaks.log" 2>&1 || status=$?
    rm -f "$out/leaks.mp4"
    if [ "$status" -ne 0 ] || grep -q "Sanitizer" "$out/leaks.log"; then
        tail -n 60 "$out/leaks.log" >&2
        echo "soak leaks: failed (status $status; log: $out/leaks.log)" >&2
        return 1
    fi
    echo "soak leaks: $(tail -n 1 "$out/leaks.log"), no leak reported"
}

case $which in
memory) memory ;;
leaks) leaks ;;
all)
    memory || exit 1
    leaks
    ;;
*)
    echo "usage: scripts/soak.sh [memory|leaks|all]" >&2
    exit 2
    ;;
esac
