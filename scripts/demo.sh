#!/usr/bin/env bash
# The main job: shows each built plug-in as a host sees it.
set -euo pipefail
dist=${1:-dist}
out=${2:-out}
mkdir -p "$out"
for plugin in "$dist"/linux-x86_64/*.so; do
  "$dist"/linux-x86_64/vstinfo "$plugin" | head -12
done
