#!/usr/bin/env bash
# Renders the cross-target scenarios with two builds of one plug-in, the
# native one directly and the i686 one under the emulator, and compares every
# file they write byte for byte.
# Usage: compare.sh NATIVE_PROGRAM NATIVE_PLUGIN I686_PROGRAM I686_PLUGIN EMULATOR WORK_FOLDER
set -euo pipefail
native_program=$1 native_plugin=$2 i686_program=$3 i686_plugin=$4 emulator=$5 work=$6

for f in "$i686_program" "$i686_plugin"; do
  if [ ! -f "$f" ]; then
    echo "missing $f: build the linux-x86 target first (make linux-x86)" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/x86_64" "$work/i686"
echo "== x86-64"
"$native_program" "$native_plugin" "$work/x86_64"
echo "== i686 under qemu-i386"
"$emulator" "$i686_program" "$i686_plugin" "$work/i686"

status=0
count=0
for a in "$work"/x86_64/*; do
  name=$(basename "$a")
  b="$work/i686/$name"
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "DIFFERENT $name: the i686 build wrote no such file" >&2
    status=1
  elif ! difference=$(cmp "$a" "$b" 2>&1); then
    echo "DIFFERENT $name: $difference (sizes $(stat -c %s "$a") and $(stat -c %s "$b") bytes)" >&2
    status=1
  fi
done
if [ "$(ls "$work/i686" | wc -l)" -ne "$count" ]; then
  echo "DIFFERENT: the two builds wrote different sets of files" >&2
  status=1
fi
if [ "$count" -eq 0 ]; then
  echo "no output files" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$count files identical"
exit $status
