# What the filter's test scripts share: a private folder removed on exit, the one way to fail, an
# MLT repository of the system's modules and this build's filter, songs, profiles, and frames
# from melt and from lumora render as raw RGB.
#
# The environment (mlt/tests/CMakeLists.txt): LUMORA_PROGRAM, LUMORA_MODULE, LUMORA_MLT_FILTER
# (libmltlumora.so), LUMORA_MLT_DATA (the filter's data folder, holding lumora/), MLT_MODULE_DIR
# and MLT_DATA_DIR (the system's), LUMORA_SCRIPTS (the repository's scripts/).
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$(basename "$0"): FAIL: $*" >&2
    exit 1
}

# An MLT repository in FOLDER: the system's modules and data, this build's filter beside them,
# and the Lumora module where the filter looks for it in a build tree (one folder up), unless
# the second argument is "no-module". Exports MLT_REPOSITORY and MLT_DATA for it.
repository() {
    local folder=$1 module=${2:-module}
    local file
    mkdir -p "$folder/repo" "$folder/data"
    # An installed lumora-mlt's files stay out: this build's are the ones tried.
    for file in "$MLT_MODULE_DIR"/*; do
        [ "$(basename "$file")" = libmltlumora.so ] || ln -s "$file" "$folder/repo/"
    done
    for file in "$MLT_DATA_DIR"/*; do
        [ "$(basename "$file")" = lumora ] || ln -s "$file" "$folder/data/"
    done
    ln -s "$LUMORA_MLT_FILTER" "$folder/repo/"
    ln -s "$LUMORA_MLT_DATA/lumora" "$folder/data/lumora"
    [ "$module" = no-module ] || ln -s "$LUMORA_MODULE" "$folder/lumora.so"
    export MLT_REPOSITORY=$folder/repo MLT_DATA=$folder/data
}

# song FILE RATE SECONDS [CHANNELS]: sharp attacks whose periods are no whole number of frames (a
# tone gated on and off, a square wave with clicks), 16-bit; mono is the first channel alone.
song() {
    local expression="0.9*sin(2*PI*440*t)*gt(mod(t\,0.2)\,0.1)|0.6*sgn(sin(2*PI*97*t))+0.3*lt(mod(t\,0.25)\,0.002)"
    [ "${4:-2}" -eq 2 ] || expression=${expression%%|*}
    ffmpeg -v error -y -f lavfi -i "aevalsrc=$expression:s=$2:d=$3" -c:a pcm_s16le "$1" ||
        fail "cannot make the song $1"
}

# profile FILE WIDTH HEIGHT NUM DEN: an MLT profile of square pixels, progressive.
profile() {
    cat >"$1" <<PROFILE
description=lumora test
frame_rate_num=$4
frame_rate_den=$5
width=$2
height=$3
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=$2
display_aspect_den=$3
colorspace=709
PROFILE
}

# rendered OUT.rgb AUDIO WxH FPS [OPTIONS...]: lumora render's frames as raw RGB (RGBA with
# --background transparent).
rendered() {
    local out=$1 audio=$2 size=$3 fps=$4 pixels=rgb24
    shift 4
    [[ " $* " != *" transparent "* ]] || pixels=rgba
    rm -rf "$work/render"
    mkdir -p "$work/render"
    "$LUMORA_PROGRAM" render "$audio" -f png -o "$work/render/%05d.png" --size "$size" \
        --fps "$fps" "$@" >/dev/null || fail "lumora render $audio failed"
    ffmpeg -v error -y -framerate 1 -i "$work/render/%05d.png" -f rawvideo -pix_fmt "$pixels" \
        "$out" || fail "cannot decode render's frames"
}

# melted OUT.rgb PROFILE RATE CONSUMER [MELT ARGUMENTS...]: what melt renders (lossless RGB video
# with PCM sound at RATE: the consumer mixes the sound as an editor's render does, with the
# properties CONSUMER, words split) as raw RGB. An empty PROFILE: the project's own.
melted() {
    local out=$1 profile=$2 rate=$3 consumer=$4 chosen=()
    shift 4
    [ -z "$profile" ] || chosen=(-profile "$profile")
    # shellcheck disable=SC2086
    melt -silent "${chosen[@]}" "$@" -consumer "avformat:$work/melt.nut" vcodec=rawvideo \
        pix_fmt=rgb24 acodec=pcm_s16le frequency="$rate" $consumer >"$work/melt.log" 2>&1 ||
        { cat "$work/melt.log" >&2; fail "melt $* failed"; }
    ffmpeg -v error -y -i "$work/melt.nut" -f rawvideo -pix_fmt rgb24 "$out" ||
        fail "cannot decode melt's frames"
}

# same_frames NAME A.rgb B.rgb FRAME_BYTES [B_OFFSET]: A's frames equal B's from frame
# B_OFFSET on, one for one, and A has some.
same_frames() {
    python3 - "$@" <<'PYTHON' || exit 1
import sys
name, a, b, size = sys.argv[1], open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read(), int(sys.argv[4])
offset = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[5] else 0
frames = len(a) // size
if frames == 0 or len(a) % size or offset + frames > len(b) // size:
    sys.exit(f"FAIL: {name}: {frames} frames from melt, {len(b) // size} from lumora render")
bad = [k for k in range(frames) if a[k * size:(k + 1) * size] != b[(k + offset) * size:(k + offset + 1) * size]]
if bad:
    sys.exit(f"FAIL: {name}: {len(bad)} of {frames} frames differ from lumora render's, first frame {bad[0] + offset}")
print(f"{name}: {frames} frames equal")
PYTHON
}

# footage FILE SONG|none WxH FPS SECONDS: a moving test pattern, losslessly coded, with the song
# as its sound (none: no sound at all).
footage() {
    local sound=() coded=()
    [ "$2" = none ] || { sound=(-i "$2"); coded=(-c:a pcm_s16le -shortest); }
    ffmpeg -v error -y -f lavfi -i "testsrc2=s=$3:r=$4:d=$5" "${sound[@]}" -c:v ffv1 \
        "${coded[@]}" "$1" ||
        fail "cannot make the footage $1"
}
