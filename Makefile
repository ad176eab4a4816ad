# make test   installs what is missing, builds, and runs the whole suite (native and sanitized)
# make build  installs what is missing and builds the native release (build/default)
# make bench  builds and runs the drawing benchmarks
# make demo   installs what is missing, builds, and renders out/demo.mp4 and out/demo-sheet.png

JOBS ?= $(shell nproc)

.PHONY: all deps build test test-native test-asan bench demo clean

all: build

deps:
	scripts/install-deps.sh build host

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test-native: build
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test: test-native test-asan

bench: build
	build/default/bench/lumora_bench

# The built-in signal through the whole 900-frame cycling programme (15 s at 60 fps), then the
# palette programme.
demo: build
	mkdir -p out
	build/default/lumora render -o out/demo.mp4 --toggle-at 15 --sheet out/demo-sheet.png -y
	@echo "demo video:     $(CURDIR)/out/demo.mp4"
	@echo "contact sheet:  $(CURDIR)/out/demo-sheet.png"

clean:
	rm -rf build
