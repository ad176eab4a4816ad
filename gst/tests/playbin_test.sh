#!/usr/bin/env bash
# playbin plays a tagged Ogg Vorbis file with vis-plugin=lumora and the vis flag into an appsink:
# frames with Lumora's traces arrive, and after a flushing seek they go on arriving (gst_driver).
#
#   playbin_test.sh GST_DRIVER
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"
driver=$1

ffmpeg -v error -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=4" \
    -f lavfi -i "sine=frequency=550:sample_rate=44100:duration=4" -filter_complex amerge=inputs=2 \
    -metadata title="Lumora test" -metadata artist="The Lumora developers" \
    -c:a libvorbis "$work/song.ogg"
"$driver" playbin "file://$work/song.ogg" || fail "playbin with vis-plugin=lumora"
echo "playbin: ok"
