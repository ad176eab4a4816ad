#!/usr/bin/env bash
# Builds the proof of the software extended format (tests/exact) for another target and runs it
# there: aarch64 under qemu-aarch64, wasm32 under node's WASI. Installs what is missing first.
#
#   scripts/exact-proof.sh aarch64|wasm32
#
# LUMORA_EXACT_OPERANDS and LUMORA_EXACT_SEED, when set, pass through to the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
aarch64) toolchain=aarch64-linux-gnu ;;
wasm32) toolchain=wasm32-wasi ;;
*)
    echo "usage: scripts/exact-proof.sh aarch64|wasm32" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh build portable
build="build/exact-$1"
cmake -S tests/exact -B "$build" -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$PWD/cmake/toolchains/$toolchain.cmake"
cmake --build "$build" -j "${JOBS:-2}"
ctest --test-dir "$build" -j "${JOBS:-2}" --output-on-failure
