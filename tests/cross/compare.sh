#!/usr/bin/env bash
# Renders the cross-target scenarios with two builds of one plug-in, the
# native one directly and the other target's (i686, aarch64) under its
# emulator, and compares every file they write byte for byte.
# Usage: compare.sh NATIVE_PROGRAM NATIVE_PLUGIN OTHER_PROGRAM OTHER_PLUGIN EMULATOR WORK_FOLDER
set -euo pipefail
native_program=$1 native_plugin=$2 other_program=$3 other_plugin=$4 emulator=$5 work=$6

for f in "$other_program" "$other_plugin"; do
  if [ ! -f "$f" ]; then
    echo "missing $f: build that target first (make linux-x86, make linux-aarch64)" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/x86_64" "$work/other"
echo "== x86-64"
"$native_program" "$native_plugin" "$work/x86_64"
echo "== other target under $(basename "$emulator")"
"$emulator" "$other_program" "$other_plugin" "$work/other"

status=0
count=0
for a in "$work"/x86_64/*; do
  name=$(basename "$a")
  b="$work/other/$name"
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "DIFFERENT $name: the other build wrote no such file" >&2
    status=1
  elif ! difference=$(cmp "$a" "$b" 2>&1); then
    echo "DIFFERENT $name: $difference (sizes $(stat -c %s "$a") and $(stat -c %s "$b") bytes)" >&2
    status=1
  fi
done
if [ "$(ls "$work/other" | wc -l)" -ne "$count" ]; then
  echo "DIFFERENT: the two builds wrote different sets of files" >&2
  status=1
fi
if [ "$count" -eq 0 ]; then
  echo "no output files" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$count files identical"
exit $status
