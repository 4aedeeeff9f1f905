#!/usr/bin/env bash
# Renders the kit setup's scenario (kitrender) with the native build and
# with each other target's that is built (i686 and aarch64 under qemu,
# Windows x64 under Wine), and compares their files byte for byte.
# Usage: compare-kit.sh WORK NATIVE [RUNNER PROGRAM]...
set -euo pipefail
work=$1 native=$2
shift 2
rm -rf "$work"
mkdir -p "$work/native"
"$native" "$work/native"
status=0
others=0
while [ $# -ge 2 ]; do
  runner=$1 program=$2
  shift 2
  if [ ! -f "$program" ]; then
    echo "missing $program: build that target first" >&2
    status=1
    continue
  fi
  target=$(basename "$(dirname "$(dirname "$(dirname "$program")")")")
  mkdir -p "$work/$target"
  "$runner" "$program" "$work/$target"
  others=$((others + 1))
  for a in "$work"/native/*; do
    b="$work/$target/$(basename "$a")"
    if ! difference=$(cmp "$a" "$b" 2>&1); then
      echo "DIFFERENT $target $(basename "$a"): $difference" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "identical on $((others + 1)) targets: $(ls "$work/native" | tr '\n' ' ')"
exit "$status"
