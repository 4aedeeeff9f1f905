#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, skipping what is present, so
# a warm machine pays nothing. Each make target asks only for its own part:
#   scripts/setup.sh build        the native plug-ins and tools (and Xvfb for
#                                 the editor pictures): what `make demo` needs
#   scripts/setup.sh linux-x86    the 32-bit Linux target (multilib, i386 libraries)
#   scripts/setup.sh windows      the two Windows targets (MinGW-w64)
#   scripts/setup.sh aarch64      the 64-bit ARM Linux target (clang, arm64 libraries)
#   scripts/setup.sh test         what only the tests and benchmarks use (test
#                                 frameworks, Wine, qemu, Ardour, Hydrogen,
#                                 jalv/JACK, valgrind, clang, peers, oracles)
#   scripts/setup.sh all          every group (also: no argument)
set -euo pipefail

build=(
  cmake make g++ pkg-config python3
  libsndfile1-dev libpng-dev libarchive-dev libunicorn-dev
  lv2-dev liblilv-dev
  libx11-dev libxtst-dev xfonts-base
  xvfb xauth
)
linux_x86=(
  gcc-multilib g++-multilib
  libx11-dev:i386 libxtst-dev:i386 liblilv-dev:i386
)
windows=(
  gcc-mingw-w64-i686 g++-mingw-w64-i686 gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
)
# aarch64 target (cmake/linux-aarch64.cmake): Debian's clang for
# aarch64-linux-gnu with GNU binutils for AArch64 and the arm64 cross C and
# C++ runtime; the libraries from Debian's arm64 architecture (multiarch);
# its tests run under qemu-aarch64-static (the test group). None of these
# removes gcc-multilib (the GNU cross compilers would).
aarch64=(
  clang-14 binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
  libx11-dev:arm64 libxtst-dev:arm64 liblilv-dev:arm64 libsndfile1-dev:arm64 libarchive-dev:arm64
  libpng-dev:arm64
)
test=(
  ninja-build googletest libgtest-dev libgmock-dev libbenchmark-dev
  wine64 qemu-user-static valgrind
  clang-14 libclang-rt-14-dev
  zam-plugins dpf-plugins-vst dragonfly-reverb-vst dpf-plugins-lv2
  ardour python3-mido
  sordi lilv-utils jalv jackd2
  hydrogen libxml2-utils
  qtractor
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(all)
packages=()
for group in "${groups[@]}"; do
  case $group in
    build) packages+=("${build[@]}") ;;
    linux-x86) packages+=("${linux_x86[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    aarch64) packages+=("${aarch64[@]}") ;;
    test) packages+=("${test[@]}") ;;
    all) packages+=("${build[@]}" "${linux_x86[@]}" "${windows[@]}" "${aarch64[@]}" "${test[@]}") ;;
    *)
      echo "setup: unknown group '$group' (build, linux-x86, windows, aarch64, test, all)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup (${groups[*]}): installing ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # Libraries of other architectures come from Debian's multiarch archive,
  # installed beside the amd64 ones.
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      $sudo_cmd dpkg --add-architecture "$arch"
    fi
  done
  $sudo_cmd apt-get update -qq || true
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
