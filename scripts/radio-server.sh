#!/usr/bin/env bash
# A private internet radio station for the stream's tests and benchmarks: Icecast on a free
# loopback port, with three mounts fed by one ffmpeg: /radio.mp3 (MP3), /radio.aac (AAC in
# ADTS) and /radio.ogg (Ogg Vorbis). The MP3 mount's "now playing" title is set through Icecast's
# admin interface, so that ICY metadata flows to its listeners.
#
#   scripts/radio-server.sh start DIR [SOUND]  prints RADIO_URL=http://127.0.0.1:PORT/radio.mp3;
#                                               SOUND (a file, played in a loop) or a beeping tone
#   scripts/radio-server.sh title DIR TEXT      sets the title (StreamTitle) to TEXT
#   scripts/radio-server.sh drop DIR            ends the feed: listeners lose the stream and the
#                                               mounts are gone (404) until `feed`
#   scripts/radio-server.sh feed DIR            feeds the mounts again, with the last title
#   scripts/radio-server.sh skew DIR NAME PPM   feeds a mount /NAME.mp3 with a steady 1 kHz tone
#                                               (MP3 at 44.1 kHz) paced by a clock PPM parts per
#                                               million fast (or slow, negative) against this
#                                               machine's; prints SKEW_URL=...
#   scripts/radio-server.sh stop DIR            kills the feed and the server (they keep nothing),
#                                               and waits until both have gone
#
# Everything it keeps lives in DIR: its configuration, logs, process ids and the passwords, made
# afresh at each start (no built-in password is ever used). It runs as root, as CI does: Icecast
# refuses root unless its configuration changes its owner, so it drops to the icecast2 user
# (its logs go to DIR/icecast.log through its standard output, so DIR stays private).
set -euo pipefail

usage() {
    echo "usage: $0 start DIR [SOUND] | title DIR TEXT | drop DIR | feed DIR |" \
        "skew DIR NAME PPM | stop DIR" >&2
    exit 2
}
[ $# -ge 2 ] || usage
action=$1
dir=$(realpath -m "$2")
mounts=(/radio.mp3 /radio.aac /radio.ogg)
titled=(/radio.mp3)
skewed_most=4 # mounts that `skew` may add

fail() {
    echo "radio-server: $*" >&2
    exit 1
}

wait_gone() {
    local pid=$1
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Ends the process of a pid file with SIGNAL, then SIGKILL if it is still there after 2 s.
end_pid_file() {
    local file=$1 signal=$2 pid
    pid=$(cat "$file" 2>/dev/null) || return 0
    rm -f "$file"
    kill "-$signal" "$pid" 2>/dev/null || return 0
    wait_gone "$pid" || { kill -KILL "$pid" 2>/dev/null || true; wait_gone "$pid" || true; }
}

# The mounts are listed by the server once the feed is connected.
wait_mounts() {
    local listed mount missing
    for _ in $(seq 100); do
        listed=$(curl -sf --max-time 2 -u "admin:$(cat "$dir/password")" \
            "http://127.0.0.1:$(cat "$dir/port")/admin/listmounts" | grep -o 'mount="[^"]*"' || true)
        missing=0
        for mount in "${mounts[@]}"; do
            grep -qx "mount=\"$mount\"" <<<"$listed" || missing=1
        done
        if [ $missing -eq 0 ]; then
            return 0
        fi
        kill -0 "$(cat "$dir/feed.pid")" 2>/dev/null || fail "the feed ended; see $dir/feed.log"
        sleep 0.1
    done
    fail "the mounts did not all appear; see $dir/feed.log"
}

# A station whose sender's clock runs PPM apart from this machine's: ffmpeg reads its tone at
# that rate of the wall clock (-readrate), so the mount gets 44100 x (1 + PPM / 10^6) samples a
# second while each still counts as 1/44100 s.
start_skewed() {
    local name=$1 ppm=$2 rate listed
    rate=$(python3 -c "import sys; print(repr(1 + float(sys.argv[1]) / 1e6))" "$ppm") ||
        fail "not a number of ppm: $ppm"
    local to="icecast://source:$(cat "$dir/password")@127.0.0.1:$(cat "$dir/port")/$name.mp3"
    ffmpeg -nostdin -hide_banner -loglevel error -readrate "$rate" \
        -f lavfi -i "sine=frequency=1000:sample_rate=44100" -ac 2 -c:a libmp3lame -b:a 128k \
        -content_type audio/mpeg -ice_name "Lumora test radio, $ppm ppm" -f mp3 "$to" \
        >"$dir/skew-$name.log" 2>&1 &
    echo $! >"$dir/skew-$name.pid"
    for _ in $(seq 100); do
        listed=$(curl -sf --max-time 2 -u "admin:$(cat "$dir/password")" \
            "http://127.0.0.1:$(cat "$dir/port")/admin/listmounts" || true)
        if grep -q "mount=\"/$name.mp3\"" <<<"$listed"; then
            echo "SKEW_URL=http://127.0.0.1:$(cat "$dir/port")/$name.mp3"
            return 0
        fi
        kill -0 "$(cat "$dir/skew-$name.pid")" 2>/dev/null ||
            fail "the feed of /$name.mp3 ended; see $dir/skew-$name.log"
        sleep 0.1
    done
    fail "the mount /$name.mp3 did not appear; see $dir/skew-$name.log"
}

start_feed() {
    local sound input
    sound=$(cat "$dir/sound")
    if [ -n "$sound" ]; then
        input=(-stream_loop -1 -re -i "$sound")
    else
        # A tone that beeps every second: sharp attacks to see in the picture.
        input=(-re -f lavfi -i "sine=frequency=440:beep_factor=4:sample_rate=44100")
    fi
    local to="icecast://source:$(cat "$dir/password")@127.0.0.1:$(cat "$dir/port")"
    local name=(-ice_name "Lumora test radio")
    ffmpeg -nostdin -hide_banner -loglevel error "${input[@]}" -vn -ac 2 \
        -c:a libmp3lame -b:a 128k -content_type audio/mpeg "${name[@]}" -f mp3 "$to/radio.mp3" \
        -c:a aac -b:a 96k -content_type audio/aac "${name[@]}" -f adts "$to/radio.aac" \
        -c:a libvorbis -b:a 96k -content_type application/ogg "${name[@]}" -f ogg "$to/radio.ogg" \
        >"$dir/feed.log" 2>&1 &
    echo $! >"$dir/feed.pid"
    wait_mounts
}

# Icecast started and answering (0), or ended while starting (1).
start_server() {
    icecast2 -c "$dir/icecast.xml" >"$dir/icecast.log" 2>&1 &
    echo $! >"$dir/icecast.pid"
    sleep 0.5
    for _ in $(seq 100); do
        curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$(cat "$dir/port")/" && return 0
        if ! kill -0 "$(cat "$dir/icecast.pid")" 2>/dev/null; then
            rm -f "$dir/icecast.pid"
            return 1
        fi
        sleep 0.1
    done
    fail "icecast2 did not answer on port $(cat "$dir/port")"
}

set_title() {
    local mount
    for mount in "${titled[@]}"; do
        curl -sf -o /dev/null --max-time 5 -u "admin:$(cat "$dir/password")" -G \
            --data-urlencode "mount=$mount" --data-urlencode "mode=updinfo" \
            --data-urlencode "song=$1" "http://127.0.0.1:$(cat "$dir/port")/admin/metadata" ||
            fail "the title of $mount could not be set"
    done
    printf '%s' "$1" >"$dir/title"
}

case $action in
start)
    [ $# -le 3 ] || usage
    command -v icecast2 >/dev/null || fail "icecast2 not found (scripts/install-deps.sh stream)"
    mkdir -p "$dir"
    [ ! -e "$dir/icecast.pid" ] || fail "already running in $dir"
    sound=""
    [ $# -lt 3 ] || sound=$(realpath "$3")
    printf '%s' "$sound" >"$dir/sound"
    # A free port from the kernel, and a password made for this run.
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' >"$dir/port"
    head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/password"
    chmod 600 "$dir/password"
    port=$(cat "$dir/port")
    password=$(cat "$dir/password")
    user=icecast2
    group=$(id -gn "$user")
    cat >"$dir/icecast.xml" <<XML
<icecast>
    <location>loopback</location>
    <admin>root@localhost</admin>
    <limits>
        <clients>20</clients>
        <sources>$((${#mounts[@]} + skewed_most))</sources>
        <queue-size>524288</queue-size>
        <client-timeout>30</client-timeout>
        <header-timeout>15</header-timeout>
        <source-timeout>10</source-timeout>
        <burst-on-connect>1</burst-on-connect>
        <burst-size>65535</burst-size>
    </limits>
    <authentication>
        <source-password>$password</source-password>
        <relay-password>$password</relay-password>
        <admin-user>admin</admin-user>
        <admin-password>$password</admin-password>
    </authentication>
    <hostname>127.0.0.1</hostname>
    <listen-socket>
        <port>$port</port>
        <bind-address>127.0.0.1</bind-address>
    </listen-socket>
    <fileserve>1</fileserve>
    <paths>
        <basedir>/usr/share/icecast2</basedir>
        <logdir>$dir</logdir>
        <webroot>/usr/share/icecast2/web</webroot>
        <adminroot>/usr/share/icecast2/admin</adminroot>
    </paths>
    <logging>
        <accesslog>-</accesslog>
        <errorlog>-</errorlog>
        <loglevel>3</loglevel>
    </logging>
    <security>
        <chroot>0</chroot>
        <changeowner>
            <user>$user</user>
            <group>$group</group>
        </changeowner>
    </security>
</icecast>
XML
    chmod 644 "$dir/icecast.xml"
    # Icecast 2.4.4 can crash when a request arrives while it is still starting (its statistics
    # thread not yet running; about one start in ten on a busy machine): the first request
    # waits a moment, and a server that died starting is started again.
    for attempt in 1 2 3 4 5; do
        start_server && break
        [ "$attempt" -lt 5 ] || fail "icecast2 ended five times while starting: $(tail -n 3 "$dir/icecast.log")"
        echo "radio-server: icecast2 ended while starting; starting it again" >&2
    done
    start_feed
    set_title "Lumora Test - First Song"
    echo "RADIO_URL=http://127.0.0.1:$port${mounts[0]}"
    ;;
title)
    [ $# -eq 3 ] || usage
    set_title "$3"
    ;;
drop)
    # As a source that fails: at once, without a goodbye.
    end_pid_file "$dir/feed.pid" KILL
    ;;
feed)
    start_feed
    title=$(cat "$dir/title" 2>/dev/null || true)
    [ -z "$title" ] || set_title "$title"
    ;;
skew)
    [ $# -eq 4 ] || usage
    [[ $3 =~ ^[a-z0-9_-]+$ ]] || fail "a mount's name is letters, digits, - and _: $3"
    [ "$(find "$dir" -maxdepth 1 -name 'skew-*.pid' | wc -l)" -lt "$skewed_most" ] ||
        fail "at most $skewed_most skewed mounts"
    start_skewed "$3" "$4"
    ;;
stop)
    for file in "$dir"/skew-*.pid; do
        [ -e "$file" ] && end_pid_file "$file" KILL
    done
    end_pid_file "$dir/feed.pid" KILL
    end_pid_file "$dir/icecast.pid" KILL
    ;;
*)
    usage
    ;;
esac
