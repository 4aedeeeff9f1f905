# 64-bit ARM Linux (Raspberry Pi OS 64-bit, Zynthian-class boards) with
# Debian's clang targeting aarch64-linux-gnu: GNU binutils for AArch64, the
# C and C++ runtime of the arm64 cross packages, and every other library from
# Debian's arm64 architecture (multiarch). None of these conflicts with
# gcc-multilib, which the i686 build uses (the GNU cross compilers would).
# The machine cannot run these programs itself: test programs go through
# qemu-aarch64 in user mode (scripts/qemu-aarch64-run.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_ASM_COMPILER_TARGET aarch64-linux-gnu)
# AArch64 compilers fuse multiplies and adds unless told not to, which would
# change the bits; the main list sets this too, this keeps any project that
# reuses the file safe. Armv8.0 only (Raspberry Pi 3 and later).
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off -march=armv8-a")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off -march=armv8-a")
# Only the libraries a program calls into (as Debian's GCC links the native
# tools): lilv's own dependencies stay lilv's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--as-needed)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--as-needed)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -Wl,--as-needed)

# Libraries come from the arm64 multiarch folders only; amd64 ones (and their
# pkg-config files) are never picked up.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# GoogleTest is installed for amd64 only: build it from Debian's sources.
set(DRUMS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built into the tree")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu-aarch64-run.sh)
