#!/usr/bin/env bash
# The first five minutes: renders the built-in demo pattern through every
# native instrument and program into OUT/demo/*.wav, 16-bit PCM with the peak
# brought to -1 dBFS (every player takes them, nothing clips), prints each
# one's level, writes the Linux editor pictures into OUT/editor/ and says
# where to listen and look. Needs only the native build (make demo).
# Usage: scripts/demo.sh DIST OUT
set -euo pipefail
dist=${1:-dist}
out=${2:-out}
bin="$dist/linux-x86_64"
demo="$out/demo"
mkdir -p "$demo"

# The plug-ins' own level peaks above full scale; the demo files are brought
# to a peak of -1 dBFS.
render() {
  local wav=$1
  shift
  "$bin/drumrender" --bits 16 --normalize -1 --out "$wav" "$@"
}

render "$demo/trommex.wav" --plugin "$bin/Trommex.so"
render "$demo/trommex-fixed.wav" --plugin "$bin/TrommexFixed.so"

if [ -f "$bin/Brakkum2.so" ]; then
  program=0
  while IFS= read -r name; do
    slug=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')
    render "$demo/brakkum2-${slug:-program$program}.wav" --plugin "$bin/Brakkum2.so" --program "$program"
    program=$((program + 1))
  done < <("$bin/vstinfo" --programs "$bin/Brakkum2.so")
fi

# The same editors on Linux: each x86-64 plug-in's X11 editor opened by the
# native snapshot tool (on DISPLAY, or an Xvfb server it starts itself when
# there is none), saved as OUT/editor/linux-NAME.png, and Brakkum2 once more
# for each factory program: OUT/editor/linux-brakkum2-NAME.png.
linux_snapshot="$bin/EditorSnapshot"
if [ -x "$linux_snapshot" ]; then
  mkdir -p "$out/editor"
  for library in "$bin"/*.so; do
    slug=$(basename "$library" .so | sed 's/\([a-z0-9]\)\([A-Z]\)/\1-\2/g' | tr '[:upper:]' '[:lower:]')
    status=0
    "$linux_snapshot" "$library" "$out/editor/linux-$slug.png" </dev/null || status=$?
    [ $status -eq 0 ] || [ $status -eq 3 ] || exit $status
  done
  if [ -f "$bin/Brakkum2.so" ]; then
    program=0
    while IFS= read -r name; do
      slug=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')
      "$linux_snapshot" "$bin/Brakkum2.so" "$out/editor/linux-brakkum2-${slug:-program$program}.png" "$program" </dev/null
      program=$((program + 1))
    done < <("$bin/vstinfo" --programs "$bin/Brakkum2.so")
  fi
fi

echo
echo "Listen: $demo/ (16-bit WAV, peak -1 dBFS)"
ls -1 "$demo"/*.wav | sed 's/^/  /'
if ls "$out"/editor/linux-*.png >/dev/null 2>&1; then
  echo "Look:   $out/editor/ (the Linux editors)"
  ls -1 "$out"/editor/linux-*.png | sed 's/^/  /'
fi
