#!/usr/bin/env bash
# A private RTMP server for the stream's tests and benchmarks: Debian's nginx with its RTMP
# module (libnginx-mod-rtmp), run in the foreground of one process (no daemon, no master, no
# systemd) from a configuration in the directory given, on a loopback port. It takes what is
# published to rtmp://127.0.0.1:PORT/live/NAME and hands it to whoever plays the same URL.
# It runs as root (as CI does) and touches nothing of the system's own nginx. Given a TLS_PORT, it
# also takes rtmps:// there (nginx's stream module, libnginx-mod-stream), with a certificate made
# at the start for 127.0.0.1 alone, DIR/cert.pem, that no authority vouches for.
#
#   scripts/rtmp-server.sh start DIR PORT [TLS_PORT]   returns once the ports answer
#   scripts/rtmp-server.sh stop DIR                    ends it and waits until it has gone
set -euo pipefail

usage() {
    echo "usage: $0 start DIR PORT [TLS_PORT] | stop DIR" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$(realpath -m "$2")
module=/usr/lib/nginx/modules/ngx_rtmp_module.so
stream_module=/usr/lib/nginx/modules/ngx_stream_module.so

case $action in
start)
    [ $# -eq 3 ] || [ $# -eq 4 ] || usage
    port=$3
    tls_port=${4:-}
    command -v nginx >/dev/null && [ -f "$module" ] ||
        { echo "rtmp-server: nginx or its RTMP module missing (scripts/install-deps.sh stream)" >&2; exit 1; }
    mkdir -p "$dir/logs" "$dir/temp"
    tls=""
    if [ -n "$tls_port" ]; then
        [ -f "$stream_module" ] && command -v openssl >/dev/null ||
            { echo "rtmp-server: nginx's stream module or openssl missing (scripts/install-deps.sh stream)" >&2; exit 1; }
        [ -f "$dir/cert.pem" ] ||
            openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
                -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
        tls="load_module $stream_module;"
    fi
    cat >"$dir/nginx.conf" <<CONF
$tls
load_module $module;
daemon off;
master_process off;
worker_processes 1;
user root;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections 64; }
rtmp {
    server {
        listen 127.0.0.1:$port;
        chunk_size 4096;
        application live {
            live on;
            record off;
        }
    }
}
CONF
    if [ -n "$tls_port" ]; then
        cat >>"$dir/nginx.conf" <<CONF
stream {
    server {
        listen 127.0.0.1:$tls_port ssl;
        ssl_certificate $dir/cert.pem;
        ssl_certificate_key $dir/key.pem;
        proxy_pass 127.0.0.1:$port;
    }
}
CONF
    fi
    nginx -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" \
        -g "error_log $dir/logs/error.log warn;" >"$dir/logs/stdout.log" 2>&1 &
    echo $! >"$dir/server.pid"
    for _ in $(seq 100); do
        if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null &&
            { [ -z "$tls_port" ] || (echo >"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null; }; then
            exit 0
        fi
        kill -0 "$(cat "$dir/server.pid")" 2>/dev/null ||
            { echo "rtmp-server: nginx ended: $(cat "$dir/logs/error.log" "$dir/logs/stdout.log")" >&2; exit 1; }
        sleep 0.1
    done
    echo "rtmp-server: nginx does not answer on port $port" >&2
    exit 1
    ;;
stop)
    pid=$(cat "$dir/server.pid" 2>/dev/null) || exit 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$dir/server.pid"; exit 0; }
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
    ;;
*) usage ;;
esac
