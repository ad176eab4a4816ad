#!/usr/bin/env bash
# The Debian package and the installed layout, proven from the outside:
#
#  1. `cmake --install` of build/deb under a private prefix holds the package's files at the same
#     places; a CMake project finds the header there with find_package and loads the module;
#     the shell completions and the man page name every option of every subcommand.
#  2. As root (or through sudo without a password): dpkg installs dist/lumora_VERSION_amd64.deb;
#     from PATH, `lumora info`, `lumora --version`, a short render and `man -w lumora` work; a C
#     host compiles against the installed header through pkg-config and through find_package,
#     and each loads the installed module and draws a frame; with gstreamer1.0-lumora,
#     gst-inspect-1.0 finds the element in GStreamer's plug-in folder, loading the installed
#     module, and a pipeline draws frames with it; with obs-lumora, libobs's own search of its
#     plug-in folders finds the OBS module and its data, and the source draws what the installed
#     module draws (the tests' headless OBS host); with lumora-mlt, the installed melt finds the
#     filter in MLT's module folder (`melt -query filters`) with its metadata, and draws with it
#     what lumora render draws; with vlc-plugin-lumora, libvlc-bin's trigger lists the
#     visualisation in VLC's plug-in cache, and VLC finds it in its own plug-in folder and draws
#     what the installed module draws (the tests' VLC, vlc/tests/vlc_host.cpp); `dpkg -r` then
#     leaves none of the packages' files behind, nor the visualisation in the cache. Where that
#     cannot run (not root, or a lumora package installed)
#     this half is skipped and says why; in CI (CI=true) that fails the test.
#
#   scripts/test-deb.sh            after `make deb` and the default build's lumora_obs_host and
#                                  lumora_vlc_host (make test-deb runs all three)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(ls dist/lumora_*_amd64.deb 2>/dev/null | head -n 1 || true)
gstdeb=$(ls dist/gstreamer1.0-lumora_*_amd64.deb 2>/dev/null | head -n 1 || true)
obsdeb=$(ls dist/obs-lumora_*_amd64.deb 2>/dev/null | head -n 1 || true)
mltdeb=$(ls dist/lumora-mlt_*_amd64.deb 2>/dev/null | head -n 1 || true)
vlcdeb=$(ls dist/vlc-plugin-lumora_*_amd64.deb 2>/dev/null | head -n 1 || true)
obs_host=build/default/obs/tests/lumora_obs_host
[ -x "$obs_host" ] || { echo "test-deb: no $obs_host (make test-deb builds it)" >&2; exit 1; }
vlc_host=build/default/vlc/tests/lumora_vlc_host
[ -x "$vlc_host" ] || { echo "test-deb: no $vlc_host (make test-deb builds it)" >&2; exit 1; }
[ -n "$deb" ] || { echo "test-deb: no dist/lumora_*_amd64.deb (run make deb)" >&2; exit 1; }
work=$(mktemp -d)
installed=""
sudo=""

fail() {
    echo "test-deb: FAIL: $*" >&2
    exit 1
}

cleanup() {
    if [ -n "$installed" ]; then
        $sudo dpkg -r vlc-plugin-lumora lumora-mlt obs-lumora gstreamer1.0-lumora lumora \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The package's paths, without the leading "." (directories end in /).
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/package.txt"
grep -qx '/usr/bin/lumora' "$work/package.txt" || fail "no /usr/bin/lumora in the package"
# The element's package, beside it: the plug-in in GStreamer's plug-in folder, and a dependency
# on lumora of the same version.
[ -n "$gstdeb" ] || fail "no dist/gstreamer1.0-lumora_*_amd64.deb (run make deb)"
dpkg-deb -c "$gstdeb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/gst-package.txt"
plugins=$(pkg-config --variable=pluginsdir gstreamer-1.0)
grep -qx "$plugins/libgstlumora.so" "$work/gst-package.txt" ||
    fail "no $plugins/libgstlumora.so in gstreamer1.0-lumora"
dpkg-deb -f "$gstdeb" Depends | grep -q "lumora (= $(dpkg-deb -f "$deb" Version))" ||
    fail "gstreamer1.0-lumora does not depend on lumora of its version"
# The OBS source's package: the module in libobs's plug-in folder, its data where libobs looks for
# it, and dependencies on lumora of the same version and on libobs.
[ -n "$obsdeb" ] || fail "no dist/obs-lumora_*_amd64.deb (run make deb)"
dpkg-deb -c "$obsdeb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/obs-package.txt"
obs_plugins=/usr/lib/x86_64-linux-gnu/obs-plugins
obs_data=/usr/share/obs/obs-plugins/lumora-obs
grep -qx "$obs_plugins/lumora-obs.so" "$work/obs-package.txt" ||
    fail "no $obs_plugins/lumora-obs.so in obs-lumora"
grep -qx "$obs_data/locale/en-US.ini" "$work/obs-package.txt" ||
    fail "no $obs_data/locale/en-US.ini in obs-lumora"
obs_depends=$(dpkg-deb -f "$obsdeb" Depends)
grep -q "lumora (= $(dpkg-deb -f "$deb" Version))" <<<"$obs_depends" ||
    fail "obs-lumora does not depend on lumora of its version: $obs_depends"
grep -q "libobs0" <<<"$obs_depends" || fail "obs-lumora does not depend on libobs0: $obs_depends"
# The MLT filter's package: the module in MLT's module folder, its metadata in MLT's data folder,
# Kdenlive's effect and Shotcut's filter in theirs, and dependencies on lumora of the same
# version and on MLT.
[ -n "$mltdeb" ] || fail "no dist/lumora-mlt_*_amd64.deb (run make deb)"
dpkg-deb -c "$mltdeb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/mlt-package.txt"
mlt_modules=$(pkg-config --variable=moduledir mlt-framework-7)
mlt_data=$(pkg-config --variable=mltdatadir mlt-framework-7)
for file in "$mlt_modules/libmltlumora.so" "$mlt_data/lumora/filter_lumora.yml" \
    /usr/share/kdenlive/effects/lumora.xml /usr/share/shotcut/qml/filters/lumora/meta.qml \
    /usr/share/shotcut/qml/filters/lumora/ui.qml /usr/share/shotcut/qml/filters/lumora/vui.qml; do
    grep -qx "$file" "$work/mlt-package.txt" || fail "no $file in lumora-mlt"
done
mlt_depends=$(dpkg-deb -f "$mltdeb" Depends)
grep -q "lumora (= $(dpkg-deb -f "$deb" Version))" <<<"$mlt_depends" ||
    fail "lumora-mlt does not depend on lumora of its version: $mlt_depends"
grep -q "libmlt7" <<<"$mlt_depends" || fail "lumora-mlt does not depend on libmlt7: $mlt_depends"
# The VLC visualisation's package: the module in VLC's folder for visualisations, and
# dependencies on lumora of the same version and on VLC's plug-in ABI, as Debian's VLC plug-ins
# have.
[ -n "$vlcdeb" ] || fail "no dist/vlc-plugin-lumora_*_amd64.deb (run make deb)"
dpkg-deb -c "$vlcdeb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/vlc-package.txt"
vlc_plugins=/usr/lib/x86_64-linux-gnu/vlc/plugins
grep -qx "$vlc_plugins/visualization/liblumora_plugin.so" "$work/vlc-package.txt" ||
    fail "no $vlc_plugins/visualization/liblumora_plugin.so in vlc-plugin-lumora"
vlc_depends=$(dpkg-deb -f "$vlcdeb" Depends)
grep -q "lumora (= $(dpkg-deb -f "$deb" Version))" <<<"$vlc_depends" ||
    fail "vlc-plugin-lumora does not depend on lumora of its version: $vlc_depends"
grep -q "vlc-plugin-abi-3-0-0f" <<<"$vlc_depends" ||
    fail "vlc-plugin-lumora does not depend on VLC's plug-in ABI: $vlc_depends"

# Runs the headless OBS host's installed scenario: libobs searches its plug-in folders (and
# MODULE's) for lumora-obs, which must come from MODULE with its data from DATA and draw what
# LUMORA draws.
probe_obs() {
    local module=$1 data=$2 lumora=$3
    LUMORA_SCRIPTS=scripts obs/tests/obs_host_test.sh "$obs_host" installed --module "$module" \
        --data "$data" --lumora "$lumora" >"$work/obs-probe.log" 2>&1 ||
        { cat "$work/obs-probe.log" >&2; fail "OBS does not find and load $module"; }
    grep "^lumora-obs: " "$work/obs-probe.log"
}

# Plays a song in the tests' VLC, which must draw with the Lumora module at LUMORA; PLUGINS is
# where VLC looks beyond its own plug-in folder (empty: only there).
probe_vlc() {
    local plugins=$1 lumora=$2 run=(env -u VLC_PLUGIN_PATH)
    [ -z "$plugins" ] || run=(env VLC_PLUGIN_PATH="$plugins")
    "${run[@]}" "$vlc_host" frames --lumora "$lumora" --dir "$work/vlc-probe" >"$work/vlc-probe.log" 2>&1 ||
        { cat "$work/vlc-probe.log" >&2; fail "VLC does not find and draw with the visualisation"; }
    grep -q "from $lumora," "$work/vlc-probe.log" ||
        { cat "$work/vlc-probe.log" >&2; fail "the visualisation does not draw with $lumora"; }
    grep "^frames: " "$work/vlc-probe.log"
}

# Builds the find_package host project against PREFIX and runs it; it loads the module that the
# CMake package names.
probe_cmake() {
    local prefix=$1 build=$2
    cmake -S tests/install -B "$build" -DCMAKE_PREFIX_PATH="$prefix" >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; fail "find_package(LumoraPlugin) under $prefix"; }
    cmake --build "$build" >>"$build.log" 2>&1 ||
        { cat "$build.log" >&2; fail "build against the CMake package under $prefix"; }
    "$build/module_probe" || fail "the find_package host did not load the module under $prefix"
}

echo "== cmake --install under a prefix"
prefix="$work/prefix"
cmake --install build/deb --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -o -type l | sed 's|^\.|/usr|' | sort) >"$work/prefix.txt"
cat "$work/package.txt" "$work/gst-package.txt" "$work/obs-package.txt" "$work/mlt-package.txt" \
    "$work/vlc-package.txt" | grep -v '/$' | sort >"$work/package-files.txt"
diff -u "$work/package-files.txt" "$work/prefix.txt" ||
    fail "cmake --install lays out other files than the package"
"$prefix/bin/lumora" --version | grep -q "module $prefix/lib/.*/lumora/lumora.so (" ||
    fail "lumora under the prefix does not load the module under the prefix"
pc=$(find "$prefix" -name lumora-plugin.pc)
[ "$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=includedir lumora-plugin)" = \
    "$prefix/include" ] || fail "lumora-plugin.pc under the prefix names another include folder"
probe_cmake "$prefix" "$work/probe-prefix"
# The element under the prefix loads the module under the prefix (a private registry, so the
# system's is not touched).
gst_text=$(GST_PLUGIN_PATH="$(dirname "$(find "$prefix" -name libgstlumora.so)")" \
    GST_REGISTRY_1_0="$work/prefix-registry.bin" gst-inspect-1.0 lumora) ||
    fail "gst-inspect-1.0 does not find the element under the prefix"
grep -q "Default: \"$prefix/lib/.*/lumora/lumora.so\"" <<<"$gst_text" ||
    fail "the element under the prefix does not default to the module under the prefix"
# The OBS module under the prefix, found by libobs in the prefix's plug-in folder, loads the
# Lumora module under the prefix.
probe_obs "$prefix/lib/x86_64-linux-gnu/obs-plugins/lumora-obs.so" \
    "$prefix/share/obs/obs-plugins/lumora-obs" "$prefix/lib/x86_64-linux-gnu/lumora/lumora.so"
# The VLC visualisation under the prefix, found by VLC there, draws with the module under the
# prefix.
probe_vlc "$prefix/lib/x86_64-linux-gnu/vlc/plugins/visualization" \
    "$prefix/lib/x86_64-linux-gnu/lumora/lumora.so"

# Every long option of every subcommand's help is completed by each shell, and the man page
# (made from the same help) names it.
completions=("$prefix/share/bash-completion/completions/lumora"
    "$prefix/share/zsh/vendor-completions/_lumora"
    "$prefix/share/fish/vendor_completions.d/lumora.fish")
bash -n "${completions[0]}" || fail "the bash completion does not parse"
man_text=$(zcat "$prefix/share/man/man1/lumora.1.gz" | sed 's/\\-/-/g')
for command in info render play devices; do
    for option in $("$prefix/bin/lumora" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        [ "$option" = --help ] && continue
        for file in "${completions[@]}"; do
            grep -q -- "${option#--}" "$file" || fail "$file does not complete $command $option"
        done
        grep -q -- "$option" <<<"$man_text" || fail "the man page does not name $command $option"
    done
done

# skip REASON: the install half cannot run here. In CI (CI=true) that fails the test.
skip() {
    [ "${CI:-}" != true ] || fail "installing the package cannot run in CI: $*"
    echo "test-deb: installing the package SKIPPED: $* (the layout under a prefix was checked)"
    exit 0
}
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo=sudo
    else
        skip "not root and no password-less sudo"
    fi
fi
if dpkg-query -W -f='${Status}' lumora gstreamer1.0-lumora obs-lumora lumora-mlt \
    vlc-plugin-lumora 2>/dev/null |
    grep -q 'install ok installed'; then
    skip "a lumora package is already installed, and this test would remove it"
fi

echo "== dpkg -i $deb $gstdeb $obsdeb $mltdeb $vlcdeb"
$sudo dpkg -i "$deb" "$gstdeb" "$obsdeb" "$mltdeb" "$vlcdeb"
installed=yes

echo "== from PATH"
[ "$(command -v lumora)" = /usr/bin/lumora ] || fail "lumora on PATH is $(command -v lumora)"
lumora info | grep -q "^plug-in       /usr/lib/.*/lumora/lumora.so$" ||
    fail "lumora info does not load the installed module"
lumora --version
lumora --version | grep -q "^module /usr/lib/.*/lumora/lumora.so (Lumora" ||
    fail "lumora --version does not name the installed module"
lumora render -o "$work/short.mp4" --duration 0.5 --size 160x120 >/dev/null
[ -s "$work/short.mp4" ] || fail "the short render wrote nothing"
man -w lumora | grep -q '^/usr/share/man/man1/lumora.1.gz$' || fail "man -w lumora"
[ -f /usr/share/bash-completion/completions/lumora ] || fail "no bash completion"

echo "== a C host through pkg-config"
module=$(pkg-config --variable=module lumora-plugin)
[ -f "$module" ] || fail "pkg-config names no installed module ($module)"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror $(pkg-config --cflags lumora-plugin) \
    tests/install/module_probe.c -o "$work/probe-pc" -ldl
"$work/probe-pc" "$module" || fail "the pkg-config host did not load the installed module"

echo "== a C host through find_package"
probe_cmake /usr "$work/probe-usr"

echo "== the element, from GStreamer's plug-in folder"
export GST_REGISTRY_1_0="$work/registry.bin"
gst_text=$(gst-inspect-1.0 lumora) || fail "gst-inspect-1.0 lumora does not find the element"
# The registry may name the file by another path to the same folder (/lib is /usr/lib on a
# merged /usr), so the two are compared as real paths.
found=$(awk '$1 == "Filename" {print $2; exit}' <<<"$gst_text")
[ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$plugins/libgstlumora.so")" ] ||
    fail "gst-inspect-1.0 finds another libgstlumora.so: $found"
grep -q -E 'Default: "(/usr)?/lib/.*/lumora/lumora.so"' <<<"$gst_text" ||
    fail "the element does not default to the installed module"
gst-launch-1.0 -q audiotestsrc num-buffers=20 ! audioconvert ! lumora ! \
    video/x-raw,width=160,height=120 ! videoconvert ! pngenc ! \
    multifilesink location="$work/gst-%03d.png" || fail "a pipeline with the element failed"
[ -s "$work/gst-000.png" ] || fail "the element drew no frame"

echo "== the OBS source, from libobs's plug-in folder"
probe_obs "$obs_plugins/lumora-obs.so" "$obs_data" /usr/lib/x86_64-linux-gnu/lumora/lumora.so

echo "== the MLT filter, from MLT's module folder"
melt -query filters >"$work/mlt-filters.yml" 2>/dev/null || fail "melt -query filters failed"
grep -qx '  - lumora' "$work/mlt-filters.yml" || fail "the installed melt does not find lumora"
melt -query filter=lumora >"$work/mlt-query.yml" 2>/dev/null || fail "melt -query filter=lumora"
grep -q '^identifier: lumora$' "$work/mlt-query.yml" ||
    fail "the installed melt finds no metadata of lumora"
ffmpeg -v error -f lavfi -i "aevalsrc=0.8*sin(2*PI*330*t)*gt(mod(t\,0.2)\,0.1):s=48000:d=1" \
    -ac 2 -c:a pcm_s16le "$work/song.wav"
# A profile of its own (melt cannot copy one without a description).
printf '%s\n' 'description=lumora test' frame_rate_num=30 frame_rate_den=1 width=160 \
    height=120 progressive=1 sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=4 \
    display_aspect_den=3 colorspace=709 >"$work/profile"
melt -silent -profile "$work/profile" "$work/song.wav" -filter lumora \
    -consumer "avformat:$work/melt.nut" vcodec=rawvideo pix_fmt=rgb24 acodec=pcm_s16le \
    frequency=48000 >"$work/melt.log" 2>&1 || { cat "$work/melt.log" >&2; fail "melt failed"; }
ffmpeg -v error -i "$work/melt.nut" -f rawvideo -pix_fmt rgb24 "$work/melt.rgb"
mkdir -p "$work/mlt-render"
lumora render "$work/song.wav" -f png -o "$work/mlt-render/%05d.png" --size 160x120 --fps 30 \
    >/dev/null
ffmpeg -v error -framerate 1 -i "$work/mlt-render/%05d.png" -f rawvideo -pix_fmt rgb24 \
    "$work/render.rgb"
cmp -s "$work/melt.rgb" "$work/render.rgb" ||
    fail "melt with the installed filter draws other frames than lumora render"

echo "== VLC, from its own plug-in folder and cache"
grep -aq "visualization/liblumora_plugin.so" "$vlc_plugins/plugins.dat" ||
    fail "VLC's plug-in cache does not list the visualisation after install"
probe_vlc "" /usr/lib/x86_64-linux-gnu/lumora/lumora.so

echo "== dpkg -r vlc-plugin-lumora lumora-mlt obs-lumora gstreamer1.0-lumora lumora"
$sudo dpkg -r vlc-plugin-lumora lumora-mlt obs-lumora gstreamer1.0-lumora lumora
installed=""
left=()
while read -r path; do
    path=${path%/}
    [ -n "$path" ] && [ "$path" != / ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A folder that other packages share (/usr/bin) stays.
    if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done < <(cat "$work/package.txt" "$work/gst-package.txt" "$work/obs-package.txt" \
    "$work/mlt-package.txt" "$work/vlc-package.txt")
[ ${#left[@]} -eq 0 ] || fail "left behind after dpkg -r: ${left[*]}"
! pkg-config --exists lumora-plugin || fail "lumora-plugin.pc still found after dpkg -r"
! grep -aq "visualization/liblumora_plugin.so" "$vlc_plugins/plugins.dat" ||
    fail "VLC's plug-in cache still lists the visualisation after dpkg -r"
echo "test-deb: the package installs, works from PATH and leaves nothing behind"
