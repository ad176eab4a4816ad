# make test   installs what is missing, checks the formatting, builds, and runs the whole suite
#             (native and sanitized)
# make build  installs what is missing and builds the native release (build/default)
# make bench  builds and runs the drawing benchmarks and the host's frame steps
# make test-cross  builds the Windows DLLs and the 32-bit module, checks the DLL headers and
#                  requires every target to draw the same frames (part of make test)
# make dist   writes the release archives into dist/
# make demo   installs what is missing, builds, and renders out/demo.mp4 and out/demo-sheet.png
# make format rewrites every C and C++ file to the root .clang-format (make test checks it)

JOBS ?= $(shell nproc)

# Configure and build one preset.
preset = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)

.PHONY: all deps deps-cross build test test-format test-native test-asan test-cross bench dist demo \
	format clean

all: build

deps:
	scripts/install-deps.sh build host

build: deps
	$(call preset,default)

test-format: deps
	scripts/check-format.sh

format: deps
	scripts/check-format.sh --fix

test-native: build
	ctest --preset default -j $(JOBS)

test-asan: deps
	$(call preset,asan)
	ctest --preset asan -j $(JOBS)

deps-cross:
	scripts/install-deps.sh build cross

# The DLLs' header checks run as each Windows preset's tests; the scenario then runs natively,
# under qemu-i386 and under wine64, and every digest line must agree.
test-cross: build deps-cross
	$(call preset,linux32)
	$(call preset,win32)
	ctest --preset win32
	$(call preset,win64)
	ctest --preset win64
	tools/scenario/crosscheck.sh

test: test-format test-native test-asan test-cross

bench: build
	build/default/bench/lumora_bench
	build/default/host/bench/lumora_host_bench

dist: deps-cross
	rm -f dist/lumora-*
	$(call preset,release)
	cpack --preset linux-x86_64
	$(call preset,win32)
	cpack --preset win32
	$(call preset,win64)
	cpack --preset win64
	rm -rf dist/_CPack_Packages
	ls -l dist

# The built-in signal through the whole 900-frame cycling programme (15 s at 60 fps), then the
# palette programme.
demo: build
	mkdir -p out
	build/default/lumora render -o out/demo.mp4 --toggle-at 15 --sheet out/demo-sheet.png -y
	@echo "demo video:     $(CURDIR)/out/demo.mp4"
	@echo "contact sheet:  $(CURDIR)/out/demo-sheet.png"

clean:
	rm -rf build dist
