# shellcheck shell=bash
# What the stream's shell tests share, sourced with a name once $scripts is set: a private
# folder /tmp/lumora-NAME-* made the working directory and removed on exit with the servers and
# jobs started in it, the one way to fail, and a free loopback port.
work=$(mktemp -d "/tmp/lumora-$1-XXXXXX")
cleanup() {
    "$scripts/rtmp-server.sh" stop "$work/nginx" || true
    [ ! -d "$work/pulse" ] || "$scripts/sound-server.sh" stop "$work/pulse" || true
    jobs -p | xargs -r kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
