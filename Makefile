# Thin wrapper around CMake + Ninja.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# The Debian packages set up first: what the program needs to build and run, and for the
# tests, the benchmarks and the sanitizers also their tools (scripts/setup-deps.sh).
DEPS ?= --runtime

.PHONY: all tavlekalk run test bench fuzz asan clean setup configure install

all: tavlekalk

setup:
	@scripts/setup-deps.sh $(DEPS)

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

tavlekalk: configure
	@cmake --build $(BUILD_DIR) --target tavlekalk

# The program (stripped), its font file and its manual page under PREFIX (bin/,
# share/tavlekalk/, share/man/man1/); DESTDIR stages the tree elsewhere.
install: configure
	@cmake --build $(BUILD_DIR) --target tavlekalk
	@cmake --install $(BUILD_DIR) --strip

run: tavlekalk
	@$(BUILD_DIR)/tavlekalk $(ARGS)

test bench: DEPS = --tests

test: configure
	@cmake --build $(BUILD_DIR)
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)

bench: configure
	@cmake --build $(BUILD_DIR) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do $$b; done

# Tests built and run with AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS="-DTAVLEKALK_SANITIZE=ON $(CMAKE_FLAGS)"

clean:
	rm -rf build build-asan build-fuzz
