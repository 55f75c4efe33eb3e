# Every target installs what is missing first, so a fresh Debian 12 machine needs nothing else.
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test install package package-check bench screenshots asan-test asan-core-test fuzz fuzz-ci format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: build
	./build/default/src/palimor-duru-player

test: build
	@ctest --preset default -j $(JOBS)

# The program, its deployment values, desktop entry, icons and metainfo file under PREFIX (inside
# DESTDIR when it is set, as packagers do).
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install build/default --prefix "$(PREFIX)"

# A Debian package of the same, in build/default, depending on scripts/packages/runtime.txt.
package: build
	@cmake --build --preset default -j $(JOBS) --target package

# The package unpacked into a temporary root and started there: everything it loads comes from
# the packages it depends on.
package-check: package
	@bash tests/install/installed_program.sh package build/default/palimor-duru-player_*.deb

# The fresh-process figures come first: what a user waits for (each the median of five processes).
bench: build
	@bash scripts/install-deps.sh bench
	@./build/default/bench/palimor-process-bench
	@./build/default/bench/palimor-bench
	@./build/default/bench/palimor-playlist-bench
	@./build/default/bench/palimor-catalog-bench
	@./build/default/bench/palimor-net-bench
	@./build/default/bench/palimor-player-bench
	@./build/default/bench/palimor-artwork-bench
	@./build/default/bench/palimor-picture-bench
	@./build/default/bench/palimor-list-bench
	@./build/default/bench/palimor-download-bench
	@./build/default/bench/palimor-controller-bench
	@./build/default/bench/palimor-sync-bench
	@QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" ./build/default/bench/palimor-ui-bench
	@QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" ./build/default/bench/palimor-motion-bench
	@QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" ./build/default/bench/palimor-player-page-bench

# PNGs of every page, dark and light, Spanish and English, wide and narrow, in build/screenshots,
# drawn with OpenGL on a virtual X server from a demo data folder.
screenshots: configure
	@cmake --build --preset default -j $(JOBS) --target palimor_screenshots
	@QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" \
		./build/default/tests/screenshots/palimor_screenshots --out build/screenshots

asan-configure: deps
	@cmake --preset asan >/dev/null

asan-test: asan-configure
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The sanitizer run of the core library's and the application services' tests (what CI runs).
asan-core-test: asan-configure
	@cmake --build --preset asan -j $(JOBS) --target palimor_core_tests palimor_state_tests
	@ctest --preset asan -j $(JOBS) -L 'core|state'

# libFuzzer runs of every reader of outside data: a few minutes each, 20 seconds each in CI.
fuzz: deps
	@bash scripts/run-fuzz.sh 180

fuzz-ci: deps
	@bash scripts/run-fuzz.sh 20

format:
	@find src tests bench fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
