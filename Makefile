# Quick start: `make demo` shows both headless reports on a sample Mac home,
# then opens the window on it when there is a display (WINDOW=0: never);
# `make test` installs what is missing, builds and runs every test.
JOBS        ?= $(shell nproc)
BUILD       ?= build
FUZZ_SECONDS ?= 60
# COLD=1: `make bench` also times with the page cache dropped (root only).
COLD        ?=
# WINDOW=0: `make demo` never opens the window; 1: always tries; unset: when there is a display.
WINDOW      ?=
# The sanitized test build's compiler: clang makes the instrumented code in
# about three fifths of GCC's time. The project builds with either
# (TEST_CXX=g++); the release builds take the system's compiler.
TEST_CXX    ?= clang++

.PHONY: deps test build demo bench fuzz clean screenshots

deps:
	scripts/install-deps

# Unoptimised with line tables only: the sanitized build then takes half the
# compile time of -O1, far more than the tests lose in running slower.
$(BUILD)/test/build.ninja: | deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIMA_SANITIZE=ON \
	  -DCMAKE_CXX_COMPILER=$(TEST_CXX) -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0"

build: deps $(BUILD)/test/build.ninja
	cmake --build $(BUILD)/test -j $(JOBS)

# Twice as many tests at once as jobs: most of a sanitized test's time is its
# start and its waits for windows, servers and child programs, and the suite
# is kept steady at that load (scripts/stress-tests).
# clang 14's leak checker reads the thread-local blocks of libraries loaded at
# run time (libcurl and its TLS library) with glibc 2.36's layout wrong and
# can crash at the end of a test that passed, depending only on where things
# landed in memory; the leak check runs as well without that interception.
test: build
	cd $(BUILD)/test && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $$((2 * $(JOBS)))

# The component catalogue and the main window's states, light and dark, at
# scale 1 and 2, for people to look at.
screenshots: build
	cmake --build $(BUILD)/test -j $(JOBS) --target screenshot_programs
	scripts/screenshots $(BUILD)/test/Sources/KelvraVima/devtools/kv-shot $(BUILD)/screenshots \
	  $(BUILD)/test/Sources/KelvraVima/devtools/kv-window-shot

# Only the program, in a release build of its own without sanitizers.
demo:
	scripts/install-deps demo
	cmake -S . -B $(BUILD)/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIMA_TESTS=OFF
	cmake --build $(BUILD)/demo -j $(JOBS) --target kelvra-vima kelvra-vima-window
	WINDOW=$(WINDOW) scripts/demo $(BUILD)/demo/Sources/KelvraVima/cli/kelvra-vima

bench:
	scripts/install-deps bench
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIMA_TESTS=OFF -DVIMA_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run $(if $(filter 1,$(COLD)),--cold) $(BUILD)/bench

# The engine itself is instrumented too, so that the fuzzer sees into it and
# the sanitizers stop at the first fault there.
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

fuzz:
	scripts/install-deps fuzz
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIMA_TESTS=OFF -DVIMA_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
