# make test   installs what is missing, builds, and runs the whole suite (native and sanitized)
# make build  installs what is missing and builds the native release (build/default)
# make bench  builds and runs the drawing benchmarks

JOBS ?= $(shell nproc)

.PHONY: all deps build test test-native test-asan bench clean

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

clean:
	rm -rf build
