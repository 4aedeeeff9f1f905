# Top-level driver. Every target first runs the setup script, which installs
# the Debian packages the build and tests need (and skips what is present).
#   make / make dist   build every plug-in for every target into dist/
#   make test          build everything and run every test
#   make test-daw      only the test inside a real DAW (headless Ardour)
#   make demo          the main job: render the demo pattern through the plug-ins
#   make bench         benchmarks of the native build (not part of make test)
BUILD ?= build
DIST ?= dist
JOBS ?= $(shell nproc)
TYPE ?= Release
ROOT := $(abspath .)

CMAKE_COMMON = -DCMAKE_BUILD_TYPE=$(TYPE) -Wno-dev

.PHONY: all dist test test-daw demo bench setup linux-x86_64 linux-x86 windows-x86 windows-x64 clean

all: dist

setup:
	@scripts/setup.sh

dist: setup
	@$(MAKE) --no-print-directory linux-x86_64 windows-x86 windows-x64 linux-x86

linux-x86_64:
	@cmake -S . -B $(BUILD)/linux-x86_64 $(CMAKE_COMMON) -DDIST_DIR=$(ROOT)/$(DIST)/linux-x86_64 >/dev/null
	@cmake --build $(BUILD)/linux-x86_64 -j $(JOBS)

# 32-bit x86 Linux: built with the multilib compilers, its tests run under
# qemu-i386 (scripts/qemu-run.sh).
linux-x86:
	@cmake -S . -B $(BUILD)/linux-x86 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/linux-i686.cmake \
	  -DDIST_DIR=$(ROOT)/$(DIST)/linux-x86 >/dev/null
	@cmake --build $(BUILD)/linux-x86 -j $(JOBS)

windows-x86:
	@cmake -S . -B $(BUILD)/windows-x86 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/mingw-i686.cmake \
	  -DDIST_DIR=$(ROOT)/$(DIST)/windows-x86 -DDRUMS_TESTS=OFF -DDRUMS_TOOLS=OFF >/dev/null
	@cmake --build $(BUILD)/windows-x86 -j $(JOBS)

windows-x64:
	@cmake -S . -B $(BUILD)/windows-x64 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/mingw-x86_64.cmake \
	  -DDIST_DIR=$(ROOT)/$(DIST)/windows-x64 >/dev/null
	@cmake --build $(BUILD)/windows-x64 -j $(JOBS)

test: dist
	scripts/check-dll-tables.sh $(DIST)/windows-x86/*.dll $(DIST)/windows-x64/*.dll
	ctest --test-dir $(BUILD)/linux-x86_64 --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)/linux-x86 --output-on-failure -j $(JOBS)
	WINEPREFIX=$(ROOT)/$(BUILD)/wineprefix ctest --test-dir $(BUILD)/windows-x64 --output-on-failure

test-daw: setup
	@$(MAKE) --no-print-directory linux-x86_64
	ctest --test-dir $(BUILD)/linux-x86_64 --output-on-failure -L daw -j $(JOBS)

# Benchmarks of the native build (not part of test): engines alone, then the
# whole plug-ins against third-party peers. BENCH_ARGS go to plugin_compare.
bench: setup
	@cmake -S . -B $(BUILD)/linux-x86_64 $(CMAKE_COMMON) -DDIST_DIR=$(ROOT)/$(DIST)/linux-x86_64 >/dev/null
	@cmake --build $(BUILD)/linux-x86_64 -j $(JOBS) --target trommex_bench trommexfixed_bench brakkum2_bench plugin_compare
	bench/run.sh $(BUILD)/linux-x86_64 $(BENCH_ARGS)

demo: dist
	WINEPREFIX=$(ROOT)/$(BUILD)/wineprefix scripts/demo.sh $(DIST) out

clean:
	rm -rf $(BUILD) $(DIST) out
