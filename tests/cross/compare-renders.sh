#!/usr/bin/env bash
# Renders the demo pattern through one plug-in with two targets' drumrender,
# the native one directly and the other under its emulator, as VST 2.4
# library and as LV2 bundle (loaded by path), for every program given, block
# size and sample rate; compares the 32-bit float WAV files and the saved
# VST 2.4 chunks byte for byte. Each side runs inside its own plug-in folder
# with the same relative paths, so nothing in the files names a target.
# Usage: compare-renders.sh NATIVE_DRUMRENDER NATIVE_DIST OTHER_DRUMRENDER OTHER_DIST EMULATOR WORK PLUGIN PROGRAM...
#   PROGRAM: N:NAME, VST 2.4 program N and the LV2 preset whose URI ends in
#            /NAME, or - for the plug-in's starting program
set -euo pipefail
native_render=$1 native_dist=$2 other_render=$3 other_dist=$4 emulator=$5 work=$6 plugin=$7
shift 7
programs=("$@")
blocks=(1 17 4096)
rates=(44100 96000)

for f in "$other_render" "$other_dist/$plugin.so" "$other_dist/lv2/$plugin.lv2/$plugin.so"; do
  if [ ! -f "$f" ]; then
    echo "missing $f: build the other target first" >&2
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/native" "$work/other"

# presetUri BUNDLE NAME: the URI of the bundle's preset named NAME.
presetUri() {
  local uri
  uri=$(grep -o '<[^>]*/'"$2"'>' "$1/manifest.ttl" | head -1 | tr -d '<>')
  if [ -z "$uri" ]; then
    echo "no preset $2 in $1/manifest.ttl" >&2
    return 1
  fi
  echo "$uri"
}

# render SIDE DIST [EMULATOR] DRUMRENDER: every case into $work/SIDE.
render() {
  local side=$1 dist=$2
  shift 2
  local format path program block rate name options
  for format in vst lv2; do
    if [ $format = vst ]; then path=$plugin.so; else path=lv2/$plugin.lv2; fi
    for program in "${programs[@]}"; do
      for block in "${blocks[@]}"; do
        for rate in "${rates[@]}"; do
          name=$format-p${program%%:*}-b$block-r$rate
          options=(--plugin "$path" --rate "$rate" --block "$block" --bits 32f --tail 1
                   --out "$work/$side/$name.wav")
          if [ $format = vst ]; then
            options+=(--save-chunk "$work/$side/$name.chunk")
            if [ "$program" != - ]; then options+=(--program "${program%%:*}"); fi
          elif [ "$program" != - ]; then
            options+=(--preset "$(presetUri "$dist/$path" "${program#*:}")")
          fi
          if ! (cd "$dist" && "$@" "${options[@]}" >"$work/$side/$name.log" 2>&1); then
            echo "FAILED $side $name:" >&2
            cat "$work/$side/$name.log" >&2
            return 1
          fi
        done
      done
    done
  done
}

echo "== native"
render native "$native_dist" "$native_render"
echo "== other target under $(basename "$emulator")"
render other "$other_dist" "$emulator" "$other_render"

status=0
count=0
for a in "$work"/native/*.wav "$work"/native/*.chunk; do
  name=$(basename "$a")
  b="$work/other/$name"
  count=$((count + 1))
  if [ ! -f "$b" ]; then
    echo "DIFFERENT $name: the other target wrote no such file" >&2
    status=1
  elif ! difference=$(cmp "$a" "$b" 2>&1); then
    echo "DIFFERENT $name: $difference" >&2
    status=1
  fi
done
# Silence on both sides would prove nothing: every render must hold sound.
for a in "$work"/native/*.log; do
  if grep -q "is silent" "$a"; then
    echo "SILENT $(basename "$a" .log)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "$count files identical"
exit $status
