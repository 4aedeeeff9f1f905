#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# packages already present are skipped, so a warm machine pays nothing.
set -euo pipefail

packages=(
  cmake make g++ ninja-build pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gcc-mingw-w64-i686 g++-mingw-w64-i686 gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 xvfb xauth
  qemu-user-static gcc-multilib g++-multilib
  libsndfile1-dev libpng-dev
  valgrind
  clang-14 libclang-rt-14-dev
  libunicorn-dev
  zam-plugins dpf-plugins-vst dragonfly-reverb-vst
  ardour python3
  python3-mido
  lv2-dev sordi lilv-utils liblilv-dev dpf-plugins-lv2 jalv jackd2
  libx11-dev libxtst-dev xfonts-base
  libx11-dev:i386 libxtst-dev:i386
  liblilv-dev:i386
  hydrogen libxml2-utils libarchive-dev
)

# aarch64 target (cmake/linux-aarch64.cmake): Debian's clang (clang-14,
# above) for aarch64-linux-gnu with GNU binutils for AArch64 and the arm64
# cross C and C++ runtime; the libraries from Debian's arm64 architecture
# (multiarch); its tests run under qemu-aarch64-static (qemu-user-static,
# above). None of these removes gcc-multilib (the GNU cross compilers would).
packages+=(
  clang-14 binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
  libx11-dev:arm64 libxtst-dev:arm64 liblilv-dev:arm64 libsndfile1-dev:arm64 libarchive-dev:arm64
  libpng-dev:arm64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # The 32-bit Linux build takes libX11, libXtst and lilv (for its LV2
  # tests) from Debian's i386 architecture, installed beside the amd64 ones
  # (multiarch).
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo_cmd dpkg --add-architecture i386
  fi
  # The aarch64 build takes its libraries from Debian's arm64 architecture.
  if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo_cmd dpkg --add-architecture arm64
  fi
  $sudo_cmd apt-get update -qq || true
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
