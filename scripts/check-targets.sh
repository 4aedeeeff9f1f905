#!/usr/bin/env bash
# Checks that a target list of the Makefile names only targets a tree
# configured with the given options has, so that a build of that list cannot
# stop at "No rule to make target" (a test program named in a list that
# `make dist` builds with TESTS=OFF, for one).
#
#   scripts/check-targets.sh LIST_NAME BUILD_DIR "TARGET..." CMAKE_OPTION...
#
# Configures the source tree into BUILD_DIR (a folder of its own: nothing is
# built, its DIST_DIR is BUILD_DIR/dist) and reads the names of its targets
# from CMake's file API. Prints every missing name, and fails, when the list
# names one the tree lacks.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: scripts/check-targets.sh LIST_NAME BUILD_DIR \"TARGET...\" CMAKE_OPTION..." >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
list_name=$1
build=$2
read -r -a wanted <<<"$3"
shift 3
[ ${#wanted[@]} -gt 0 ] || { echo "check-targets: $list_name is empty" >&2; exit 1; }
# Debian's interpreter, as package.sh uses (the build group installs it).
python=/usr/bin/python3

# A query for the code model: the reply lists every target of the tree,
# whatever the generator.
api=$build/.cmake/api/v1
mkdir -p "$api/query"
rm -rf "$api/reply"
: >"$api/query/codemodel-v2"
if ! cmake -S "$root" -B "$build" "$@" -DDIST_DIR="$(cd "$build" && pwd)/dist" >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "check-targets: configuring $build for $list_name failed (above)" >&2
  exit 1
fi

present=$("$python" - "$api/reply" <<'EOF'
import glob, json, os, sys
reply = sys.argv[1]
index = sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]
with open(index) as f:
    model = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
with open(os.path.join(reply, model)) as f:
    configurations = json.load(f)["configurations"]
for configuration in configurations:
    for target in configuration["targets"]:
        print(target["name"])
EOF
)

missing=()
for target in "${wanted[@]}"; do
  if ! grep -qxF -- "$target" <<<"$present"; then
    missing+=("$target")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  for target in "${missing[@]}"; do
    echo "check-targets: $list_name names $target, which the tree in $build does not have" >&2
  done
  echo "check-targets: that tree is configured with: $*" >&2
  echo "check-targets: a build of $list_name would stop there; test programs go in the list built only" \
    "with TESTS=ON" >&2
  exit 1
fi
echo "check-targets: $list_name: all ${#wanted[@]} targets present"
