# shellcheck shell=bash
# Watching a player's window for Lumora's picture, for the players' tests (Parole's, VLC's).
# Sourced; needs $work (a private folder) and python3 with ImageMagick for cross_marks.py.
marks_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# watch_marks NAME CONTROL TRIES PAUSE SHOT...: up to TRIES looks, PAUSE seconds apart (a loaded
# machine starts a player late): SHOT FILE (a command and its words; the file comes last) takes a
# screenshot and cross_marks.py checks it, until the check passes, or, when NAME is CONTROL (the
# run that something else draws), until something has drawn in the picture area (2000 lit
# pixels) and the check has refused it. A screenshot that passes is kept as $work/NAME.png.
# Prints the check's last status and the looks that saw a drawing.
watch_marks() {
    local name=$1 control=$2 tries=$3 pause=$4 status=1 drawn=0 result lit try
    shift 4
    for try in $(seq "$tries"); do
        sleep "$pause"
        "$@" "$work/$name-$try.png" 2>/dev/null || continue
        status=0
        result=$(python3 "$marks_dir/cross_marks.py" "$work/$name-$try.png") || status=$?
        echo "$name $try: lit, in cross marks: $result" >&2
        if [ "$status" -eq 0 ]; then
            cp "$work/$name-$try.png" "$work/$name.png"
            break
        fi
        lit=${result%% *}
        if [ "$lit" -ge 2000 ]; then
            drawn=$((drawn + 1))
            [ "$name" != "$control" ] || break
        fi
    done
    echo "$status $drawn"
}
