#!/usr/bin/env bash
# Runs a command as a user without privileges, for the programs that refuse to run as root (vlc
# and cvlc): as root, as nobody, with HOME and XDG_RUNTIME_DIR in DIR (made and given to nobody);
# as anyone else, as the caller, with HOME in DIR all the same. DIR's parent must let nobody in.
#
#   scripts/unprivileged.sh DIR COMMAND [ARGS...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DIR COMMAND [ARGS...]" >&2; exit 2; }
dir=$1
shift
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"
run=(env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config"
    XDG_CACHE_HOME="$dir/home/.cache" XDG_DATA_HOME="$dir/home/.local/share")
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${run[@]}")
fi
exec "${run[@]}" "$@"
