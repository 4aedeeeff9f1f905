# Top-level driver. Every target first runs the setup script for the package
# groups it needs (scripts/setup.sh; present packages are skipped).
#   make demo          the first five minutes: builds the native plug-ins and
#                      tools only, renders the demo pattern through every
#                      instrument and program, writes the Linux editor pictures
#   make / make dist   build every plug-in and tool for every target into dist/
#                      (no test programs)
#   make test          build everything with the tests and run every test (it
#                      first checks that every target list below names only
#                      targets a TESTS=OFF tree has: check-dist-targets)
#   make test-daw      only the test inside a real DAW (headless Ardour)
#   make fuzz          every fuzzer for FUZZ_TIME seconds (new inputs kept in
#                      $(BUILD)/fuzz-work/<fuzzer>/corpus, crashes in .../artifacts)
#   make bench         benchmarks of the native build (not part of make test)
#   make package       release archives of dist/ into dist/packages/ (one per platform)
#   make linux-aarch64 the 64-bit ARM Linux target alone (dist/linux-aarch64)
#   make install       the native plug-ins (built first when needed) where Linux
#                      hosts look: ~/.vst, ~/.vst3, ~/.clap, ~/.lv2 for one user;
#                      with PREFIX=DIR, DIR/lib/vst, DIR/lib/vst3, DIR/lib/clap,
#                      DIR/lib/lv2; DESTDIR=STAGE in front of every path for
#                      packagers; TROMMEX_VST2=TrommexFixed puts that build in
#                      the VST 2.4 folder instead of Trommex (scripts/install.sh)
#   make uninstall     removes what make install put there (same PREFIX and
#                      DESTDIR), and nothing else
# Build trees and plug-in folders: relative to this folder, or absolute.
BUILD ?= build
DIST ?= dist
JOBS ?= $(shell nproc)
TYPE ?= Release
ROOT := $(abspath .)
# Whether the target builds also build the test programs: `make test` turns
# this on, the plain builds and the demo leave them out.
TESTS ?= OFF
# Where make install puts the plug-ins: empty for one user's folders (~/.vst
# and so on), else PREFIX/lib/vst and so on, all under DESTDIR.
PREFIX ?=
DESTDIR ?=
# The VST 2.4 build of Trommex make install takes (Trommex or TrommexFixed:
# the two report one unique ID, so a host should see only one).
TROMMEX_VST2 ?= Trommex

# The options every target tree shares, for TESTS given as $(1) (and the
# benchmarks as $(2), else as the tests).
cmake_common = -DCMAKE_BUILD_TYPE=$(TYPE) -Wno-dev -DDRUMS_TESTS=$(1) -DDRUMS_BENCH=$(or $(2),$(1))
CMAKE_COMMON = $(call cmake_common,$(TESTS))
# The words CMake takes as true, for the lists built only with the tests.
tests_on = $(filter ON on On 1 TRUE true True YES yes Yes Y y,$(TESTS))

# Checking builds of the native target, each in its own folder: every native
# test again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded robustness test under ThreadSanitizer, and the fuzzers (clang).
# The checking builds at -O1 with line tables only (-g1): what the sanitizers
# need for their reports, at about half the compile time of -O2 -g.
CHECKING_LEVEL = -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
ASAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
TSAN_FLAGS = -fsanitize=thread
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g
CMAKE_CHECKING = -DCMAKE_BUILD_TYPE=RelWithDebInfo -Wno-dev -DDRUMS_DIST_ROOT=$(abspath $(DIST)) \
  -DDRUMS_I686_DIST=$(abspath $(DIST))/linux-x86 $(CHECKING_LEVEL)
# Left out of the AddressSanitizer run: valgrind (a second memory checker in
# the same process), the DAW and Qtractor's scanner (neither can load sanitized
# plug-ins: the runtime must come first in the host program) and the
# cross-target comparison (its other half is the i686 build under qemu), and
# the install tests (shell scripts over dist/: no code of ours runs there).
ASAN_EXCLUDE = Valgrind|^daw\.|^cross\.|^clap\.qtractor\.|^install\.
FUZZ_TIME ?= 60

.PHONY: all dist package test test-daw test-checking check-dist-targets fuzz demo bench setup setup-build \
  setup-test linux-x86_64 linux-x86 linux-aarch64 windows-x86 windows-x64 \
  linux-x86_64-asan linux-x86_64-tsan linux-x86_64-fuzz install uninstall clean

all: dist

setup:
	@scripts/setup.sh all
setup-build:
	@scripts/setup.sh build
setup-test:
	@scripts/setup.sh build linux-x86 windows aarch64 test

dist:
	@scripts/setup.sh build linux-x86 windows aarch64
	@$(MAKE) --no-print-directory linux-x86_64 windows-x86 windows-x64 linux-x86 linux-aarch64

# One archive per platform, named with `git describe`; the same commit gives
# the same bytes (scripts/package.sh).
package: dist
	scripts/package.sh $(DIST) $(DIST)/packages

linux-x86_64:
	@cmake -S . -B $(BUILD)/linux-x86_64 $(CMAKE_COMMON) -DDIST_DIR=$(abspath $(DIST))/linux-x86_64 >/dev/null
	@cmake --build $(BUILD)/linux-x86_64 -j $(JOBS)

# 32-bit x86 Linux: built with the multilib compilers, its tests run under
# qemu-i386 (scripts/qemu-run.sh).
linux-x86:
	@cmake -S . -B $(BUILD)/linux-x86 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/linux-i686.cmake \
	  -DDIST_DIR=$(abspath $(DIST))/linux-x86 >/dev/null
	@cmake --build $(BUILD)/linux-x86 -j $(JOBS)

# 64-bit ARM Linux: Debian's clang for aarch64 with the arm64 libraries
# (cmake/linux-aarch64.cmake). Only what ships and the few test programs run
# under qemu-aarch64 are built: the comparisons with x86-64 run from the
# native build (tests/cross), the rest of the suite cannot differ by target
# (docs/aarch64.md). AARCH64_TARGETS is what ships, all that make dist builds
# (TESTS=OFF, where no test program exists); with TESTS=ON the programs of
# AARCH64_TEST_TARGETS join it: the render program and the snapshot tool the
# native tests run under qemu (tests/cross) and the two suites run here. New
# editions add their targets to AARCH64_TARGETS (check-dist-targets holds it
# to what a TESTS=OFF tree has).
AARCH64_TARGETS = Trommex TrommexFixed Brakkum2 Trommex_lv2 TrommexFixed_lv2 Brakkum2_lv2 \
  Trommex_vst3 TrommexFixed_vst3 Brakkum2_vst3 Trommex_clap TrommexFixed_clap Brakkum2_clap \
  Trommex_ui TrommexFixed_ui Brakkum2_ui vstinfo drumrender
AARCH64_TEST_TARGETS = crossrender EditorSnapshotX11 x11_picture_tests lv2_render_tests \
  kitrender_trommex kitrender_trommexfixed kitrender_brakkum2
AARCH64_TESTS = ^x11\.windows_pictures$$|^lv2_render_tests\.
AARCH64_CMAKE = -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/linux-aarch64.cmake
linux-aarch64:
	@cmake -S . -B $(BUILD)/linux-aarch64 $(CMAKE_COMMON) $(AARCH64_CMAKE) \
	  -DDIST_DIR=$(abspath $(DIST))/linux-aarch64 >/dev/null
	@cmake --build $(BUILD)/linux-aarch64 -j $(JOBS) --target $(AARCH64_TARGETS) \
	  $(if $(tests_on),$(AARCH64_TEST_TARGETS))

windows-x86:
	@cmake -S . -B $(BUILD)/windows-x86 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/mingw-i686.cmake \
	  -DDIST_DIR=$(abspath $(DIST))/windows-x86 -DDRUMS_TESTS=OFF -DDRUMS_TOOLS=OFF >/dev/null
	@cmake --build $(BUILD)/windows-x86 -j $(JOBS)

windows-x64:
	@cmake -S . -B $(BUILD)/windows-x64 $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/mingw-x86_64.cmake \
	  -DDIST_DIR=$(abspath $(DIST))/windows-x64 >/dev/null
	@cmake --build $(BUILD)/windows-x64 -j $(JOBS)

test: setup-test
	@$(MAKE) --no-print-directory check-dist-targets
	@$(MAKE) --no-print-directory TESTS=ON linux-x86_64 windows-x86 windows-x64 linux-x86 linux-aarch64
	scripts/check-dll-tables.sh $(DIST)/windows-x86/*.dll $(DIST)/windows-x64/*.dll $(DIST)/windows-*/clap/*.clap \
	  $(DIST)/windows-*/vst3/*/Contents/*/*.vst3
	ctest --test-dir $(BUILD)/linux-x86_64 --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)/linux-x86 --output-on-failure -j $(JOBS)
	ctest --test-dir $(BUILD)/linux-aarch64 -R '$(AARCH64_TESTS)' --output-on-failure -j $(JOBS)
	WINEPREFIX=$(abspath $(BUILD))/wineprefix ctest --test-dir $(BUILD)/windows-x64 --output-on-failure
	WINEPREFIX=$(abspath $(BUILD))/wineprefix scripts/windows-pictures.sh $(DIST) out
	@$(MAKE) --no-print-directory test-checking

# Every list of targets a build without the tests asks for by name exists in a
# tree configured that way (TESTS=OFF), so that make dist and make bench
# cannot stop at a test program. Only configures, each tree in a folder of its
# own under $(BUILD)/target-check (scripts/check-targets.sh); part of test.
check-dist-targets:
	@scripts/check-targets.sh AARCH64_TARGETS $(BUILD)/target-check/linux-aarch64 "$(AARCH64_TARGETS)" \
	  $(call cmake_common,OFF) $(AARCH64_CMAKE)
	@scripts/check-targets.sh BENCH_TARGETS $(BUILD)/target-check/bench "$(BENCH_TARGETS)" \
	  $(call cmake_common,OFF,ON)

# The sanitizer, thread and short fuzz runs (part of test; needs dist built).
test-checking: linux-x86_64-asan linux-x86_64-tsan linux-x86_64-fuzz
	ctest --test-dir $(BUILD)/linux-x86_64-asan -E '$(ASAN_EXCLUDE)' --output-on-failure -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(BUILD)/linux-x86_64-tsan/tests/robust/robust_thread_tests
	TSAN_OPTIONS=halt_on_error=1 tests/x11/run-with-xvfb.sh $(BUILD)/linux-x86_64-tsan/tests/x11/x11_thread_tests
	ctest --test-dir $(BUILD)/linux-x86_64-fuzz -R '^fuzz\.' --output-on-failure -j $(JOBS)

linux-x86_64-asan:
	@cmake -S . -B $(BUILD)/linux-x86_64-asan $(CMAKE_CHECKING) -DCMAKE_C_FLAGS="$(ASAN_FLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DDIST_DIR=$(abspath $(BUILD))/linux-x86_64-asan/plugins >/dev/null
	@cmake --build $(BUILD)/linux-x86_64-asan -j $(JOBS)

# Only the threaded tests (robustness, X11 editors) and what they load.
linux-x86_64-tsan:
	@cmake -S . -B $(BUILD)/linux-x86_64-tsan $(CMAKE_CHECKING) -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DDIST_DIR=$(abspath $(BUILD))/linux-x86_64-tsan/plugins >/dev/null
	@cmake --build $(BUILD)/linux-x86_64-tsan -j $(JOBS) --target robust_thread_tests x11_thread_tests

# Only the fuzzers and the plug-in cores they link.
linux-x86_64-fuzz:
	@cmake -S . -B $(BUILD)/linux-x86_64-fuzz $(CMAKE_CHECKING) -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DDRUMS_FUZZ=ON -DDIST_DIR=$(abspath $(BUILD))/linux-x86_64-fuzz/plugins >/dev/null
	@cmake --build $(BUILD)/linux-x86_64-fuzz -j $(JOBS) --target fuzzers

fuzz: setup-test
	@$(MAKE) --no-print-directory linux-x86_64-fuzz
	@for fuzzer in $(BUILD)/linux-x86_64-fuzz/tests/fuzz/fuzz_*_*; do \
	  name=$$(basename $$fuzzer); work=$(BUILD)/fuzz-work/$$name; mkdir -p $$work; \
	  echo "fuzz: $$name, $(FUZZ_TIME) s"; \
	  if ! tests/fuzz/run-fuzzer.sh $$fuzzer tests/fuzz $$(echo $$name | cut -d_ -f2) $$work \
	      -max_total_time=$(FUZZ_TIME) > $$work/log 2>&1; then \
	    tail -40 $$work/log; echo "fuzz: $$name found a failure, input in $$work/artifacts"; exit 1; \
	  fi; \
	  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' $$work/log; \
	done

test-daw: setup-test
	@$(MAKE) --no-print-directory TESTS=ON linux-x86_64
	ctest --test-dir $(BUILD)/linux-x86_64 --output-on-failure -L daw -j $(JOBS)

# Benchmarks of the native build (not part of test): engines alone, then the
# whole plug-ins against third-party peers. BENCH_ARGS go to plugin_compare.
BENCH_TARGETS = trommex_bench trommexfixed_bench brakkum2_bench plugin_compare
bench: setup-test
	@cmake -S . -B $(BUILD)/linux-x86_64 $(CMAKE_COMMON) -DDRUMS_BENCH=ON \
	  -DDIST_DIR=$(abspath $(DIST))/linux-x86_64 >/dev/null
	@cmake --build $(BUILD)/linux-x86_64 -j $(JOBS) --target $(BENCH_TARGETS)
	bench/run.sh $(BUILD)/linux-x86_64 $(BENCH_ARGS)

# Only what the demo uses: the native plug-ins and tools, no test programs.
demo: setup-build
	@$(MAKE) --no-print-directory TESTS=OFF linux-x86_64
	scripts/demo.sh $(DIST) out

# The native plug-ins into the hosts' folders (built first when needed, as
# make demo builds them: TESTS=OFF), and back out. The record of what went
# where lives under PREFIX/share, or ~/.local/share for one user, so uninstall
# takes the same PREFIX and DESTDIR.
install: setup-build
	@$(MAKE) --no-print-directory linux-x86_64
	@scripts/install.sh install --dist "$(DIST)/linux-x86_64" --prefix "$(PREFIX)" --destdir "$(DESTDIR)" \
	  --vst2 "$(TROMMEX_VST2)"

uninstall:
	@scripts/install.sh uninstall --prefix "$(PREFIX)" --destdir "$(DESTDIR)"

clean:
	rm -rf $(BUILD) $(DIST) out
