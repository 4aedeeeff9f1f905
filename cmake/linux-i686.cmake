# 32-bit x86 Linux with the host's multilib compilers. The machine cannot run
# these programs itself: test programs go through qemu-i386 in user mode.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Libraries come from the i386 multiarch folders only; amd64 ones (and their
# pkg-config files) are never picked up.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# GoogleTest is installed for amd64 only: build it from Debian's sources.
set(DRUMS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built into the tree")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/qemu-run.sh)

# libsndfile is installed for amd64 only: leave out the tools using it.
set(DRUMS_SNDFILE_TOOLS OFF CACHE BOOL "Build the tools that need libsndfile")
