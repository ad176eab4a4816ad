#!/usr/bin/env bash
# One scenario of the headless OBS host under a private X server with Mesa's software OpenGL.
#
#   obs_host_test.sh HOST SCENARIO [HOST OPTIONS...]
set -euo pipefail
host=$1
shift
work=$(mktemp -d)
cleanup() {
    "$LUMORA_SCRIPTS/x-server.sh" stop "$work/x" || true
    rm -rf "$work"
}
trap cleanup EXIT

DISPLAY=$("$LUMORA_SCRIPTS/x-server.sh" start "$work/x" 1280x720)
export DISPLAY
# llvmpipe: the same pixels on every machine, with or without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
"$host" "$@"
