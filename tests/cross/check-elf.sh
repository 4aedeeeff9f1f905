#!/usr/bin/env bash
# Checks what a cross-built Linux plug-in folder holds: every plug-in
# library (VST 2.4, LV2, CLAP, the VST3 bundles' binaries) and tool is an ELF
# file of the target's machine; the
# LV2 DSP binaries need nothing beyond the C library and libm, the libraries
# with an editor (VST 2.4, CLAP, VST3, the LV2 UI binaries) libX11 too; each tool needs no library its native x86-64 build does not (which
# needs the PE loader's Unicorn besides).
# Prints the newest glibc symbol version each file asks for.
# Usage: check-elf.sh DIST NATIVE_DIST MACHINE LOADER
#   MACHINE  as `file` names it (e.g. "ARM aarch64")
#   LOADER   the target's dynamic loader (e.g. ld-linux-aarch64.so.1)
set -euo pipefail
dist=$1 native=$2 machine=$3 loader=$4
# The VST3 bundle's folder for this machine.
case $machine in
  *aarch64*) arch=aarch64 ;;
  *x86-64*) arch=x86_64 ;;
  *) arch=i386 ;;
esac
readelf=readelf

status=0
fail() {
  echo "FAILED: $*" >&2
  status=1
}

# needs FILE: the libraries FILE names (DT_NEEDED), sorted, the loader left out.
needs() {
  "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v -e '^ld-linux' -e '^ld64' | LC_ALL=C sort | tr '\n' ' '
}
# newest FILE: the newest GLIBC_x.y its symbols ask for.
newest() {
  "$readelf" -V "$1" | grep -o 'GLIBC_[0-9.]*' | sort -t. -k1,1 -k2,2n -V | tail -1
}

# check FILE ALLOWED [library]
check() {
  local file=$1 allowed=$2
  if [ ! -f "$file" ]; then
    fail "$file is missing"
    return
  fi
  local description
  description=$(file -b "$file")
  [[ $description == "ELF 64-bit LSB"*", $machine,"* ]] || fail "$file: $description"
  # Only the tools are programs; the plug-ins are libraries with no loader.
  if [ -n "$loader" ] && [ "${3:-}" != library ]; then
    "$readelf" -l "$file" | grep -q "interpreter: /lib/$loader" || fail "$file: not for $loader"
  fi
  local needed extra=""
  needed=$(needs "$file")
  for library in $needed; do
    [[ " $allowed " == *" $library "* ]] || extra+=" $library"
  done
  [ -z "$extra" ] || fail "$file needs$extra (allowed: $allowed)"
  printf '%-40s %-12s %s\n' "${file#"$dist"/}" "$(newest "$file")" "$needed"
}

for plugin in Trommex TrommexFixed Brakkum2; do
  check "$dist/$plugin.so" "libc.so.6 libm.so.6 libX11.so.6" library
  check "$dist/lv2/$plugin.lv2/$plugin.so" "libc.so.6 libm.so.6" library
  check "$dist/lv2/$plugin.lv2/${plugin}_ui.so" "libc.so.6 libm.so.6 libX11.so.6" library
  check "$dist/clap/$plugin.clap" "libc.so.6 libm.so.6 libX11.so.6" library
  check "$dist/vst3/$plugin.vst3/Contents/$arch-linux/$plugin.so" "libc.so.6 libm.so.6 libX11.so.6" library
done
for tool in vstinfo drumrender; do
  if [ -f "$native/$tool" ]; then
    check "$dist/$tool" "$(needs "$native/$tool")"
  else
    fail "$native/$tool is missing: build the native target first"
  fi
done
exit $status
