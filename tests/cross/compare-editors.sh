#!/usr/bin/env bash
# Opens every editor picture case of tests/x11/reference/cases.txt (each
# plug-in, each Brakkum2 program, values changed) with two targets' X11
# snapshot tool, the native one directly and the other under its emulator,
# each on an Xvfb of its own, and compares the pictures pixel for pixel, the
# text included.
# Usage: compare-editors.sh NATIVE_SNAPSHOT NATIVE_DIST OTHER_SNAPSHOT OTHER_DIST EMULATOR WORK
set -euo pipefail
native_snapshot=$1 native_dist=$2 other_snapshot=$3 other_dist=$4 emulator=$5 work=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
reference=$here/../x11/reference

if [ ! -f "$other_snapshot" ]; then
  echo "missing $other_snapshot: build the other target first" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/native" "$work/other"

status=0
count=0
while read -r name plugin program settings; do
  case "$name" in "" | \#*) continue ;; esac
  arguments=()
  if [ "$program" != "-" ]; then
    arguments+=("$program")
    # shellcheck disable=SC2206
    arguments+=($settings)
  fi
  # Each tool starts an Xvfb of its own when DISPLAY names none.
  env -u DISPLAY "$native_snapshot" "$native_dist/$plugin.so" "$work/native/$name.png" "${arguments[@]}" \
    </dev/null >/dev/null
  env -u DISPLAY "$emulator" "$other_snapshot" "$other_dist/$plugin.so" "$work/other/$name.png" "${arguments[@]}" \
    </dev/null >/dev/null
  count=$((count + 1))
  if ! python3 "$reference/png-pixels.py" compare "$work/native/$name.png" "$work/other/$name.png"; then
    echo "DIFFERENT $name: the editors' pixels differ" >&2
    status=1
  fi
done <"$reference/cases.txt"
if [ "$count" -eq 0 ]; then
  echo "no picture cases" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$count pictures identical"
exit $status
