#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools use, when they are
# missing. Idempotent: when everything is present it only asks dpkg and returns.
#
#   scripts/install-deps.sh [GROUP...]     groups: build (default), cross, host
set -euo pipefail

declare -A GROUP_PACKAGES=(
    [build]="cmake make g++ binutils libgtest-dev libbenchmark-dev clang-format"
    [cross]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 qemu-user g++-multilib zip"
    [host]="pkg-config ffmpeg libavcodec-dev libavformat-dev libavfilter-dev libswresample-dev libavutil-dev libsndfile1-dev libspng-dev libcli11-dev hyperfine"
)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(build)

wanted=()
for group in "${groups[@]}"; do
    if [ -z "${GROUP_PACKAGES[$group]+x}" ]; then
        echo "install-deps: unknown group '$group' (known: ${!GROUP_PACKAGES[*]})" >&2
        exit 2
    fi
    # shellcheck disable=SC2206
    wanted+=(${GROUP_PACKAGES[$group]})
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
