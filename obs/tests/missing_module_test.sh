#!/usr/bin/env bash
# The Lumora module missing, and a file in its place that is no module: lumora-obs.so is copied
# where the Lumora module it looks for (one folder up, and the installed path) is absent or is
# NOT_A_PLUGIN; the host's missing-module scenario then requires no crash, an empty source and
# one line in OBS's log.
#
#   missing_module_test.sh HOST LUMORA_OBS DATA NOT_A_PLUGIN
set -euo pipefail
host=$1
module=$2
data=$3
not_a_plugin=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/missing/obs" "$work/other/obs"
cp "$module" "$work/missing/obs/"
cp "$module" "$work/other/obs/"
cp "$not_a_plugin" "$work/other/lumora.so"
for case in missing other; do
    echo "== the Lumora module: $case"
    "$(dirname "$0")/obs_host_test.sh" "$host" missing-module \
        --module "$work/$case/obs/$(basename "$module")" --data "$data"
done
