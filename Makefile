# Top-level driver. `make demo` runs a sample patch under Wine; `make test` runs every test.
SHELL := /bin/bash
JOBS ?= 2
MAKEFLAGS += --no-print-directory
WIN32_TOOLCHAIN := $(CURDIR)/cmake/mingw-i686.cmake

.PHONY: all build host win32 test-build test test-native test-wine demo bench setup clean screenshots

all: build

setup:
	@bash tools/setup.sh

build: setup host win32

host:
	@cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/host -j$(JOBS) --target orvpack sample_game

win32:
	@cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=$(WIN32_TOOLCHAIN) -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@cmake --build build/win32 -j$(JOBS)
	@cmake --build build/win32 -j$(JOBS) --target wine_unit_tests

test-build: setup
	@cmake -S . -B build/test -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build/test -j$(JOBS)

test-native: test-build
	@ctest --test-dir build/test --output-on-failure --no-tests=error

test-wine: build
	@bash tests/wine/run-all.sh

test: build test-native test-wine

demo: build
	@bash tools/demo.sh

screenshots: build
	@bash tools/screenshots.sh

bench: build
	@bash tools/bench/run.sh
	@bash tools/bench/crc.sh
	@bash tools/bench/patch_run.sh
	@bash tools/bench/big_games.sh
	@bash tools/bench/window_alive.sh
	@bash tools/bench/realdata.sh
	@bash tools/bench/roundtrip.sh

clean:
	rm -rf build
