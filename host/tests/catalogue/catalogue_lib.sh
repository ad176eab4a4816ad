# shellcheck shell=bash
# Shared by the catalogue's tests and benchmark: songs made by ffmpeg, the JSON events lumora
# writes with --progress json read back, and outputs checked with ffprobe. Sourced, not run.

# make_song FILE INDEX SECONDS: the INDEXth song of make_songs, SECONDS long, in the format FILE's
# name says.
make_song() {
    local file=$1 index=$2 seconds=$3
    ffmpeg -v error -y -f lavfi -i "sine=f=$((110 * index)):d=$seconds" \
        -f lavfi -i "aevalsrc='0.4*sgn(sin(2*PI*55*t))*lt(mod(t\,0.5)\,0.05)':d=$seconds" \
        -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" \
        "$file"
}

# make_songs DIR COUNT SECONDS: COUNT songs of SECONDS in the formats a music library holds, with
# sharp attacks (a square wave gated on and off) over a tone; prints the list, one path a line.
make_songs() {
    local dir=$1 count=$2 seconds=$3 i ext
    local exts=(flac mp3 wav opus m4a)
    mkdir -p "$dir"
    for ((i = 1; i <= count; i++)); do
        ext=${exts[$(((i - 1) % ${#exts[@]}))]}
        make_song "$dir/song$i.$ext" "$i" "$seconds"
        echo "$dir/song$i.$ext"
    done
}

# events FILE...: every JSON line of the files as "event place input" rows (python3's json: a line
# that is not JSON fails the test).
events() {
    python3 - "$@" <<'PY'
import json, os, sys
rows = []
for name in sys.argv[1:]:
    with open(name) as f:
        for n, line in enumerate(f, 1):
            try:
                e = json.loads(line)
            except ValueError:
                sys.exit(f"{name}:{n}: not a JSON line: {line!r}")
            rows.append(f'{e["event"]} {e.get("place", "-")} {e.get("input", "-")} {e.get("reason", "")}')
try:
    if rows:
        print("\n".join(rows), flush=True)
except BrokenPipeError:  # a reader that stops at its first match (grep -q)
    os._exit(0)
PY
}

# count_events EVENT FILE...: how many of the events are EVENT, per input: "COUNT INPUT" rows.
count_events() {
    local event=$1
    shift
    events "$@" | awk -v e="$event" '$1 == e { print $3 }' | sort | uniq -c | awk '{ print $1, $2 }'
}

# valid_video FILE: ffprobe finds a video stream with frames in it.
valid_video() {
    local frames
    frames=$(ffprobe -v error -count_packets -select_streams v:0 \
        -show_entries stream=nb_read_packets -of csv=p=0 "$1" 2>/dev/null) || return 1
    [ -n "$frames" ] && [ "$frames" -gt 0 ]
}

# frames_digest FILE: the decoded pictures' digests, to compare two renders of one song.
frames_digest() {
    ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
