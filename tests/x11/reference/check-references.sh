#!/usr/bin/env bash
# Renders every picture of cases.txt with the Windows x64 editor snapshot
# tool under Wine and compares its pixels with the committed PNG.
#   check-references.sh SNAPSHOT.exe DLL_FOLDER [--update]
# With --update the committed pictures are replaced instead (stored
# compressed).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_run="$here/../../../scripts/wine-run.sh"
snapshot=$(realpath "$1")
dlls=$(realpath "$2")
update=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
while read -r name plugin program settings; do
  case "$name" in "" | \#*) continue ;; esac
  arguments=()
  if [ "$program" != "-" ]; then
    arguments+=("$program")
    # shellcheck disable=SC2206
    arguments+=($settings)
  fi
  "$wine_run" "$snapshot" "$dlls/$plugin.dll" "$work/$name.png" "${arguments[@]}" </dev/null >/dev/null
  if [ "$update" = "--update" ]; then
    python3 "$here/png-pixels.py" compress "$work/$name.png" "$here/$name.png"
    echo "updated $name.png"
  elif ! python3 "$here/png-pixels.py" compare "$work/$name.png" "$here/$name.png"; then
    echo "check-references: $name differs from the committed picture" >&2
    failed=1
  else
    echo "$name: same"
  fi
done <"$here/cases.txt"
exit $failed
