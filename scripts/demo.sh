#!/usr/bin/env bash
# The main job: renders the built-in demo pattern through every built
# instrument into OUT/demo/*.wav and prints where they are and how loud.
# Usage: scripts/demo.sh DIST OUT
set -euo pipefail
dist=${1:-dist}
out=${2:-out}
bin="$dist/linux-x86_64"
demo="$out/demo"
mkdir -p "$demo"

# 32-bit float keeps peaks above full scale instead of clipping them.
render() {
  local wav=$1
  shift
  "$bin/drumrender" --bits 32f --out "$wav" "$@"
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

echo "Demo renders are in $demo/"

# Editor snapshots: each Windows x64 plug-in with an editor, opened in a real
# window under Wine (headless), its pixels saved as OUT/editor/NAME.png
# (Trommex -> trommex.png, TrommexFixed -> trommex-fixed.png).
snapshot="$dist/windows-x64/EditorSnapshot.exe"
if [ -f "$snapshot" ]; then
  mkdir -p "$out/editor"
  for dll in "$dist"/windows-x64/*.dll; do
    slug=$(basename "$dll" .dll | sed 's/\([a-z0-9]\)\([A-Z]\)/\1-\2/g' | tr '[:upper:]' '[:lower:]')
    status=0
    "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" "$snapshot" "$(realpath "$dll")" \
      "$(realpath "$out")/editor/$slug.png" || status=$?
    [ $status -eq 0 ] || [ $status -eq 3 ] || exit $status
  done
  # Brakkum2 once more for each factory program: OUT/editor/brakkum2-NAME.png.
  brakkum2="$dist/windows-x64/Brakkum2.dll"
  if [ -f "$brakkum2" ] && [ -f "$bin/Brakkum2.so" ]; then
    program=0
    while IFS= read -r name; do
      slug=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]' | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//')
      "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" "$snapshot" "$(realpath "$brakkum2")" \
        "$(realpath "$out")/editor/brakkum2-${slug:-program$program}.png" "$program" </dev/null
      program=$((program + 1))
    done < <("$bin/vstinfo" --programs "$bin/Brakkum2.so")
  fi
  echo "Editor snapshots are in $out/editor/"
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
  echo "Linux editor snapshots are in $out/editor/"
fi
