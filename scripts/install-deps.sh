#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools use, when they are
# missing. Idempotent: when everything is present it only asks dpkg and returns.
#
#   scripts/install-deps.sh [GROUP...]     groups: build (default), cross, host, portable, fuzz, player,
#                                          web, deb, gst, obs, mlt, editors, vlc, catalogue,
#                                          stream
#
# portable: the aarch64 and wasm32-wasi builds (cmake/toolchains), run under qemu-aarch64 and node
# (llvm: the archiver for WebAssembly objects).
# The aarch64 compiler is clang over Debian's arm64 cross runtime: g++-aarch64-linux-gnu would do,
# but Debian 12 cannot install it beside g++-multilib (cross), so it is not installed here.
# fuzz: clang 14 with its runtimes (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer).
set -euo pipefail

declare -A GROUP_PACKAGES=(
    # python3: the check of the README's and docs/'s links (make test-format).
    [build]="cmake make g++ binutils libgtest-dev libbenchmark-dev clang-format libboost-dev python3"
    # wine32:i386 runs the 32-bit DLL's scenario (through qemu-i386 where the kernel runs no
    # 32-bit program); a package NAME:ARCH adds ARCH to dpkg's architectures first.
    [cross]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 wine32:i386 qemu-user g++-multilib zip"
    # nodejs: the page's demo signal run against the host's (DemoSignalMatchesThePage);
    # tesseract with its Greek and Russian data: the music video tests read their text back.
    [host]="nodejs pkg-config ffmpeg libavcodec-dev libavformat-dev libavfilter-dev libswresample-dev libavutil-dev libswscale-dev libogg-dev libspng-dev libpango1.0-dev libcairo2-dev fonts-dejavu-core tesseract-ocr tesseract-ocr-eng tesseract-ocr-ell tesseract-ocr-rus libcli11-dev nlohmann-json3-dev hyperfine sox libsox-fmt-mp3"
    [portable]="clang lld llvm googletest libboost-dev qemu-user nodejs binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32"
    [fuzz]="clang-14 libclang-rt-14-dev"
    # The live player (window, keys, sound through SDL; the default output's monitor through
    # libpulse) and what its tests start: a sound server with a null sink (PulseAudio, and
    # PipeWire with its PulseAudio server and its session manager, as desktops run it), an X
    # server, a driver for keys and clicks, a screenshot of the window, and gdb to show where a
    # player that stops making progress stands.
    [player]="libsdl2-dev libpulse-dev libx11-dev pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber xvfb xdotool x11-utils imagemagick gdb"
    # The web page's tests: Debian's chromium, driven headless by playwright-core from npm, and
    # Debian's Firefox ESR, driven over WebDriver BiDi by puppeteer-core (web/package-lock.json,
    # installed by npm ci below, with prettier and eslint for the page's JavaScript), the private
    # sound server that Firefox plays into (PulseAudio, scripts/sound-server.sh), and python3 for
    # the page's server.
    [web]="chromium chromium-driver firefox-esr pulseaudio pulseaudio-utils nodejs python3"
    # The Debian package: its man page, its dependencies (dpkg-shlibdeps, which CPack runs on
    # what `file` says is a program or library), lintian, and man for the install test.
    [deb]="help2man dpkg-dev file lintian man-db"
    # The GStreamer element: its headers, and what its tests drive it with: gst-launch-1.0 and
    # gst-inspect-1.0, decodebin, pngenc, playbin, wavescope (plugins-bad) for the benchmark,
    # pulsesrc from the private sound server, and a desktop player (parole, configured through
    # xfconf-query on a private D-Bus session) under the private X server, whose video sink is
    # ximagesink.
    [gst]="libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-pulseaudio gstreamer1.0-x parole xfconf dbus-x11"
    # The OBS Studio source (obs/): libobs's headers, pkg-config file and library, which the
    # module is built against (Debian 12's OBS Studio 29), and OBS Studio itself, which the
    # source is tried in, with its VLC Video Source (obs-plugins, on libvlc5 and VLC's base
    # plug-ins), xdotool to find its window and libx11-6 (through python3) to close it as its
    # close button does.
    [obs]="libobs-dev obs-studio obs-plugins libvlc5 vlc-plugin-base xdotool libx11-6 python3"
    # The MLT filter (mlt/): MLT 7's headers and library, which the module is built against,
    # its modules and data (the repository its tests load the filter beside), melt, which the
    # tests and the benchmark render with, ffmpeg for their songs and footage, Xvfb for the Qt
    # compositions of a Kdenlive project, and python3 with PyYAML to read melt's metadata.
    [mlt]="libmlt-dev libmlt-data melt ffmpeg xvfb python3 python3-yaml"
    # The editors on MLT, which the MLT filter's tests start to see them read this build's
    # descriptions: Shotcut, and Kdenlive on a D-Bus session of its own (dbus-run-session). Only
    # the tests need them, not the build.
    [editors]="shotcut kdenlive dbus-daemon"
    # The VLC visualisation (vlc/): VLC 3's plug-in headers and vlc-plugin.pc, which the module is
    # built against, libvlc's headers for the tests' VLC (vlc/tests/vlc_host.cpp), and VLC with
    # its base plug-ins (the WAV demuxer, libvlc's audio and video callbacks) that the tests run;
    # cvlc's X11 video output, and VLC's own scope, which the player's test and the benchmark
    # set beside Lumora (with the player group's X server, xdotool and import).
    [vlc]="libvlccore-dev libvlc-dev vlc-bin vlc-plugin-base vlc-plugin-video-output vlc-plugin-visualization"
    # The catalogue's tests: a private one-node Slurm cluster (scripts/slurm-cluster.sh: munged,
    # slurmctld, slurmd and the clients) and GNU Parallel run lumora as batch engines do.
    [catalogue]="slurm-wlm munge parallel python3"
    # lumora stream's tests: a private RTMP server (nginx with its RTMP module, started by
    # scripts/rtmp-server.sh, and its stream module for rtmps:// with a certificate made by
    # openssl), a private internet radio station (scripts/radio-server.sh: Icecast
    # fed by ffmpeg, its title set through curl), and ffmpeg/ffprobe as the SRT listener and the
    # viewer.
    [stream]="nginx libnginx-mod-rtmp libnginx-mod-stream openssl icecast2 ffmpeg curl python3"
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
    # One line for each architecture the package is known in (libx11-6 may be in i386 too).
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx "install ok installed" ||
        missing+=("$package")
done
# npm comes with some builds of nodejs; Debian's own nodejs needs Debian's npm beside it.
if [[ " ${groups[*]} " == *" web "* ]] && ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if [ ${#missing[@]} -ne 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    for package in "${missing[@]}"; do
        [[ "$package" == *:* ]] || continue
        arch=${package#*:}
        if [ "$arch" != "$(dpkg --print-architecture)" ] &&
            ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            echo "install-deps: adding the $arch architecture to dpkg"
            $sudo dpkg --add-architecture "$arch"
        fi
    done
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# web: the npm packages exactly as web/package-lock.json pins them, again only when it changed.
if [[ " ${groups[*]} " == *" web "* ]]; then
    web=$(dirname "$0")/../web
    if ! cmp -s "$web/package-lock.json" "$web/node_modules/.lumora-installed-lock"; then
        echo "install-deps: npm ci in web/"
        (cd "$web" && npm ci --no-audit --no-fund) || {
            echo "install-deps: npm ci failed in web/ (is the npm registry reachable?)" >&2
            exit 1
        }
        cp "$web/package-lock.json" "$web/node_modules/.lumora-installed-lock"
    fi
fi
