# make test   installs what is missing, checks the formatting, builds, and runs the whole suite
#             (native and sanitized)
# make build  installs what is missing and builds the native release (build/default)
# make bench  builds and runs the drawing benchmarks (the x87 and the portable path side by side)
#             and the host's frame steps
# make test-portable  the unit suite on the portable path, natively (part of make test)
# make test-cross  builds the Windows DLLs, the 32-bit, aarch64 and WebAssembly modules, runs the
#                  DLL header checks and the unit suite under qemu-aarch64 and node, and requires
#                  every target to draw the same frames (part of make test)
# make dist   writes the release archives into dist/
# make deb    writes the Debian packages dist/lumora_VERSION_amd64.deb,
#             dist/gstreamer1.0-lumora_VERSION_amd64.deb, dist/obs-lumora_VERSION_amd64.deb and
#             dist/lumora-mlt_VERSION_amd64.deb and dist/vlc-plugin-lumora_VERSION_amd64.deb and
#             runs lintian on them
# make test-deb  builds the package, checks `cmake --install` under a prefix, then (as root or
#                with sudo) installs it, uses it from PATH and removes it (part of make test)
# make demo   installs what is missing, builds, and renders out/demo.mp4 and out/demo-sheet.png
# make play-demo  plays the built-in demo signal in a window, drawn live (needs a display)
# make bench-play the live player's speed under a private X server (bench/play_bench.sh)
# make web   builds the page that hosts the WebAssembly module into build/web
# make serve-web  serves build/web on http://127.0.0.1:8000/
# make web-package  packs <lumora-scope> (build/web/lumora-scope.js) as build/lumora-scope-*.tgz
# make test-web   the page in headless chromium and Firefox ESR (part of make test), Save video
#                 against lumora render, the page as an app offline; screenshots and saved videos
#                 in build/web-test
# make test-js    the page's JavaScript against prettier and eslint (part of make test); to rewrite
#                 it to prettier's layout: cd web && npm run format
# make bench-web  DrawFrame and the ImageData upload per frame at 1920x1080 in headless chromium,
#                 and Save video: a 20 s song at 720p 30 fps in chromium and Firefox side by
#                 side, and at 1080p 60 fps, a long one's heap
# make bench-gst  the GStreamer element against wavescope: 60 s of stereo at 1920x1080 and 60 fps
#                 into fakesink (bench/gst_bench.sh)
# make bench-mlt  the MLT filter against MLT's audiowaveform: 60 s of a song at 1920x1080 and
#                 30 fps through melt, CPU per frame; and the cost of asking a frame far into a
#                 song first (bench/mlt_bench.sh)
# make bench-obs  the OBS source at 1920x1080 and 60 fps in the tests' headless OBS: OBS's average
#                 frame time and its graphics thread's CPU per frame with and without the source
# make obs-screenshot  docs/obs-scene.png: a scene of the tests' headless OBS with Lumora over
#                      another source (the obs_host_transparent scenario, written out)
# make bench-vlc  the VLC visualisation against VLC's own scope at 1920x1080 and 60 fps, and VLC
#                 with no visualisation: CPU per picture (bench/vlc_bench.sh)
# make vlc-screenshot  docs/vlc-window.png: VLC's window drawing a song with Lumora
#                      (vlc/tests/player_test.sh, written out)
# make obs-studio-screenshot  docs/obs-studio.png: OBS Studio's window with a Lumora source drawing
#                             a Media Source (obs/tests/obs_studio_test.sh, written out)
# make bench-decode  decoding 60 s of FLAC and AAC against the whole -f null render
#                    (bench/decode_vs_render.sh)
# make bench-catalogue  files per hour for 20 one-minute songs at 1280x720 with --jobs 1, 2 and
#                       two Slurm array tasks, and what Slurm adds per file
#                       (bench/catalogue_bench.sh; runs a private Slurm cluster as root)
# make format rewrites every C and C++ file to the root .clang-format (make test checks it)
# make test-format  the formatting, that every relative link of README.md and docs/ resolves, and
#                   that no new commit's subject is longer than 72 characters
# make soak   SOAK_SECONDS (10800) of a generated signal at 1920x1080 with -f null, resident memory
#             sampled and required flat within 5% after the first minute; then SOAK_ASAN_SECONDS
#             (600) rendered to H.264 under AddressSanitizer with LeakSanitizer (not in make test)
# make bench-stream  lumora stream against ffmpeg's showwaves pushing the same song to a private
#                    nginx-rtmp server: CPU per second of stream at 1280x720 and 1920x1080 at
#                    30 fps, and whether 1920x1080 at 60 fps keeps real time (bench/stream_bench.sh)
# make soak-stream  STREAM_SOAK_SECONDS (3600) of lumora stream into a private nginx-rtmp server
#                   restarted every STREAM_SOAK_RECONNECT (600) s: drift, dropped frames and
#                   resident memory (required flat) (scripts/stream-soak.sh)
# make soak-stream-week  a simulated week of a station 200 ppm fast, one 200 ppm slow and a
#                        capture device 200 ppm fast and slow (host/tests/drift_resampler_test.cpp),
#                        then 10,000 very short songs through lumora stream faster than real
#                        time (host/tests/stream/songs_test.py); ends with the "week NAME:" and
#                        "songs:" figure lines
# make fuzz   builds the libFuzzer targets (build/fuzz) and runs each for FUZZ_SECONDS (300) in
#             FUZZ_JOBS processes (one per core); make test runs each for FUZZ_TEST_SECONDS (10) in
#             as many

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= $(JOBS)
FUZZ_TEST_SECONDS ?= 10

# Configure and build one preset.
preset = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)
# ctest; in CI (CI=true) a test that is skipped or does not run fails the run (scripts/ctest.sh).
CTEST = scripts/ctest.sh

.PHONY: all deps deps-cross deps-portable deps-fuzz build build-portable build-fuzz test \
	test-format test-native test-asan test-portable test-aarch64 test-wasm32 test-cross test-fuzz \
	fuzz soak bench dist deps-deb deb test-deb demo play-demo bench-play bench-decode bench-gst \
	bench-mlt bench-obs obs-screenshot obs-studio-screenshot vlc-screenshot bench-vlc format \
	clean deps-web web serve-web web-package test-web test-js bench-web deps-catalogue deps-editors \
	bench-catalogue \
	deps-stream bench-stream soak-stream soak-stream-week

all: build

deps:
	scripts/install-deps.sh build host player gst obs mlt vlc

build: deps
	$(call preset,default)

test-format: deps
	scripts/check-format.sh
	scripts/check-doc-links.py
	scripts/check-commits.sh

format: deps
	scripts/check-format.sh --fix

# The catalogue's tests start a private Slurm cluster and GNU Parallel.
deps-catalogue:
	scripts/install-deps.sh catalogue

# lumora stream's tests start a private nginx with its RTMP module and a private Icecast.
deps-stream:
	scripts/install-deps.sh stream

# The MLT filter's tests start Shotcut and Kdenlive.
deps-editors:
	scripts/install-deps.sh editors

test-native: build deps-catalogue deps-stream deps-editors
	$(CTEST) --preset default -j $(JOBS)

# The tests that drive the program from outside (label drivers: the catalogue's batch engines,
# the stream's servers) run in the native build only.
test-asan: deps deps-catalogue deps-stream
	$(call preset,asan)
	$(CTEST) --preset asan -j $(JOBS) -LE drivers

deps-cross:
	scripts/install-deps.sh build cross

deps-portable:
	scripts/install-deps.sh build portable

# The native build on the portable path (LUMORA_EXACT=portable): its unit suite, the whole-show
# digest among it, proves the portable path on every run.
build-portable: deps
	$(call preset,portable)

test-portable: build-portable
	$(CTEST) --preset portable -j $(JOBS)

# aarch64 (clang cross, under qemu-aarch64) and WebAssembly (under node): the unit suite.
test-aarch64: deps-portable
	$(call preset,aarch64)
	$(CTEST) --preset aarch64 -j $(JOBS)

test-wasm32: deps-portable
	$(call preset,wasm32)
	$(CTEST) --preset wasm32 -j $(JOBS)

# The DLLs' header checks run as each Windows preset's tests; the scenario then runs on every
# target (natively on both exact paths, under qemu-i386, wine64, wine32, qemu-aarch64 and node),
# and every digest line must agree. Where the kernel runs no 32-bit x86 code, wine32 runs through
# qemu-i386, which the check registers with binfmt_misc for its run.
test-cross: build build-portable deps-cross test-aarch64 test-wasm32
	$(call preset,linux32)
	$(call preset,win32)
	$(CTEST) --preset win32
	$(call preset,win64)
	$(CTEST) --preset win64
	tools/scenario/crosscheck.sh

deps-fuzz:
	scripts/install-deps.sh build host fuzz

build-fuzz: deps-fuzz
	$(call preset,fuzz)

# Every target: its regression inputs replayed, then a short run from its seeds.
test-fuzz: build-fuzz
	scripts/fuzz.sh all $(FUZZ_TEST_SECONDS) $(FUZZ_JOBS)

fuzz: build-fuzz
	scripts/fuzz.sh all $(FUZZ_SECONDS) $(FUZZ_JOBS)

deps-web:
	scripts/install-deps.sh build portable web

# The page: the WebAssembly module, and the native scenario driver's digest lines for its self-test.
web: deps-web
	cmake --preset wasm32 && cmake --build --preset wasm32 -j $(JOBS) --target lumora_module
	cmake --preset default && cmake --build --preset default -j $(JOBS) --target lumora_module lumora_scenario
	scripts/build-web.sh

serve-web: web
	scripts/serve-web.py build/web 8000

# <lumora-scope> as an npm package, build/lumora-scope-VERSION.tgz (packed, not published).
web-package: web
	scripts/pack-scope.sh

test-web: web
	cmake --build --preset default -j $(JOBS) --target lumora_host
	node --test web/tests/page.test.mjs web/tests/save.test.mjs \
		web/tests/app.test.mjs web/tests/firefox.test.mjs web/tests/scope.test.mjs \
		web/tests/rgba.test.mjs

# prettier and eslint as web/package-lock.json pins them (web/eslint.config.js, .prettierrc.json).
test-js:
	scripts/install-deps.sh web
	cd web && npm run --silent check

bench-web: web
	node web/tests/speed.mjs

# The long renders: memory that stays flat, and no leak under the AddressSanitizer build.
soak: build
	cmake --preset asan && cmake --build --preset asan -j $(JOBS) --target lumora_host
	scripts/soak.sh all

test: test-format test-js test-native test-asan test-portable test-cross test-fuzz test-web test-deb

# The drawing benchmarks; the comparison of the exact paths loads the portable build's module
# beside the x87 one.
bench: build build-portable
	build/default/bench/lumora_bench --portable-module=build/portable/lumora.so
	build/default/host/bench/lumora_host_bench

dist: deps-cross deps-portable
	rm -f dist/lumora-*
	$(call preset,release)
	cpack --preset linux-x86_64
	$(call preset,aarch64)
	cpack --preset linux-aarch64
	$(call preset,win32)
	cpack --preset win32
	$(call preset,win64)
	cpack --preset win64
	rm -rf dist/_CPack_Packages
	ls -l dist

deps-deb:
	scripts/install-deps.sh build host player gst obs mlt vlc deb

# The package's dependencies are computed by dpkg-shlibdeps; lintian must find no error.
deb: deps-deb
	rm -f dist/lumora_*.deb dist/gstreamer1.0-lumora_*.deb dist/obs-lumora_*.deb \
		dist/lumora-mlt_*.deb dist/vlc-plugin-lumora_*.deb
	$(call preset,deb)
	cpack --preset deb
	rm -rf dist/_CPack_Packages
	lintian --fail-on error dist/lumora_*_amd64.deb dist/gstreamer1.0-lumora_*_amd64.deb \
		dist/obs-lumora_*_amd64.deb dist/lumora-mlt_*_amd64.deb dist/vlc-plugin-lumora_*_amd64.deb
	ls -l dist/lumora_*_amd64.deb dist/gstreamer1.0-lumora_*_amd64.deb dist/obs-lumora_*_amd64.deb \
		dist/lumora-mlt_*_amd64.deb dist/vlc-plugin-lumora_*_amd64.deb

# The OBS source's package is loaded by the tests' headless OBS host, the VLC visualisation's by
# the tests' VLC (build/default).
test-deb: deb build
	cmake --build --preset default -j $(JOBS) --target lumora_obs_host lumora_vlc_host
	scripts/test-deb.sh

# The built-in signal through the whole 900-frame cycling programme (15 s at 60 fps), then the
# palette programme.
demo: build
	mkdir -p out
	build/default/lumora render -o out/demo.mp4 --toggle-at 15 --sheet out/demo-sheet.png -y
	@echo "demo video:     $(CURDIR)/out/demo.mp4"
	@echo "contact sheet:  $(CURDIR)/out/demo-sheet.png"

# The built-in signal, played through the default output and drawn in a window as it is heard.
play-demo: build
	build/default/lumora play

bench-play: build
	bench/play_bench.sh

bench-decode: build
	bench/decode_vs_render.sh

bench-gst: build
	bench/gst_bench.sh

bench-mlt: build
	bench/mlt_bench.sh

obs-screenshot: build
	cmake --build --preset default -j $(JOBS) --target lumora_obs_host
	LUMORA_SCRIPTS=scripts obs/tests/obs_host_test.sh build/default/obs/tests/lumora_obs_host \
		transparent --module build/default/obs/lumora-obs.so --data obs/data \
		--lumora build/default/lumora.so --png docs/obs-scene.png

obs-studio-screenshot: build
	LUMORA_SCRIPTS=scripts obs/tests/obs_studio_test.sh build/default/obs/lumora-obs.so \
		build/default/lumora.so obs/data --screenshot docs/obs-studio.png

bench-vlc: build
	bench/vlc_bench.sh

vlc-screenshot: build
	LUMORA_SCRIPTS=scripts VLC_PLUGIN_PATH=build/default/vlc vlc/tests/player_test.sh \
		docs/vlc-window.png

bench-obs: build
	cmake --build --preset default -j $(JOBS) --target lumora_obs_host
	LUMORA_SCRIPTS=scripts obs/tests/obs_host_test.sh build/default/obs/tests/lumora_obs_host \
		bench --module build/default/obs/lumora-obs.so --data obs/data \
		--lumora build/default/lumora.so

bench-stream: build deps-stream
	bench/stream_bench.sh

soak-stream: build deps-stream
	scripts/stream-soak.sh

soak-stream-week: build deps-stream
	LUMORA_DRIFT_SECONDS=604800 build/default/host/tests/lumora_drift_tests
	host/tests/stream/songs_test.py build/default/lumora 10000 --figures

# Files per hour for 20 one-minute songs at 1280x720 (--jobs 1, --jobs 2, two Slurm array tasks)
# and what Slurm adds per file; runs a private Slurm cluster, as root (not in make test).
bench-catalogue: build deps-catalogue
	bench/catalogue_bench.sh build/default/lumora

clean:
	rm -rf build dist
