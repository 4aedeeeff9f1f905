#!/usr/bin/env bash
# The Windows editors' pictures: each Windows x64 plug-in opened in a real
# window under Wine (headless) by EditorSnapshot.exe, its pixels saved as
# OUT/editor/NAME.png (Trommex -> trommex.png, TrommexFixed ->
# trommex-fixed.png), and Brakkum2 once more for each factory program
# (OUT/editor/brakkum2-NAME.png). Part of the Windows build's checks in
# `make test`; needs dist/windows-x64 and dist/linux-x86_64 (for the program
# names).
# Usage: scripts/windows-pictures.sh DIST OUT
set -euo pipefail
dist=${1:-dist}
out=${2:-out}
bin="$dist/linux-x86_64"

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

