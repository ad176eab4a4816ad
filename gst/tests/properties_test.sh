#!/usr/bin/env bash
# gst-inspect-1.0 finds the element in the build tree (GST_PLUGIN_PATH) and shows where the
# plug-in comes from, the element's klass, its pads, and each property with its blurb, default and
# flags (what the show draws is controllable).
set -euo pipefail
source "$(dirname "$0")/gst_test_lib.sh"

text=$(gst-inspect-1.0 lumora) || fail "gst-inspect-1.0 does not find lumora"
expect() {
    grep -qE -- "$1" <<<"$text" || { echo "$text" >&2; fail "gst-inspect-1.0 lumora shows no '$1'"; }
}
expect 'Binary package +Lumora$'
expect 'Origin URL +Lumora [0-9.]+, built from its source$'
expect 'Klass +Visualization'
expect 'Filename +.*/libgstlumora\.so'
expect 'format: \{ \(string\)S16LE, \(string\)F32LE \}'
expect 'format: \{ \(string\)BGRx, \(string\)I420 \}'
expect '^  module +: Path of the Lumora module'
expect 'Default: ".*/lumora\.so"'
expect '^  samples +: How a sample becomes'
expect 'Default: 0, "offset"'
expect '\(1\): signed'
expect '^  programme +: The running programme'
expect 'Default: 0, "cycling"'
expect '\(1\): palette'
expect '^  trail +: What happens to the picture'
expect 'Default: 0, "clear"'
expect '\(2\): fade'
expect '"toggle" :  void user_function \(GstElement\* object\);'
# samples, programme and trail take a control source; the module cannot change while playing.
for property in samples programme trail; do
    grep -A1 -E "^  $property +:" <<<"$text" | grep -q 'controllable' ||
        fail "$property is not controllable"
done
grep -A1 -E '^  module +:' <<<"$text" | grep -q 'controllable' && fail "module is controllable"
# The default module is the one built beside the element.
grep -q "Default: \"$(realpath "$LUMORA_MODULE")\"" <<<"$text" ||
    fail "the default module is not the build tree's $LUMORA_MODULE"
echo "inspect: ok"
