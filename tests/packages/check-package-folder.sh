#!/usr/bin/env bash
# check-package-folder.sh PACKAGE_SCRIPT
#
# package.sh writes only into a folder of its own: a folder holding a file it
# did not write (also beside archives it wrote before) or a file in its place
# is refused, naming the file, and left exactly as it was; an empty folder, a
# new one and one it wrote before are taken (the run then stops at the empty
# dist given here, having written nothing).
set -euo pipefail

script=$1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dist"

# case: name, how to make the folder, the message (empty: taken)
run_case() {
  local name=$1 make=$2 expected=$3
  local out=$work/$name
  eval "$make"
  local before after status=0 message
  before=$(cd "$work" && find "$name" -printf '%P %s\n' 2>/dev/null | LC_ALL=C sort; cat "$out" 2>/dev/null || true)
  message=$("$script" "$work/dist" "$out" 2>&1) || status=$?
  after=$(cd "$work" && find "$name" -printf '%P %s\n' 2>/dev/null | LC_ALL=C sort; cat "$out" 2>/dev/null || true)
  if [ -n "$expected" ]; then
    if [ "$status" -eq 0 ] || [[ $message != *"$expected"* ]]; then
      echo "FAILED: $name: expected \"$expected\", got status $status: $message"
      failures=$((failures + 1))
    fi
    if [ "$before" != "$after" ]; then
      echo "FAILED: $name: the folder changed"
      failures=$((failures + 1))
    fi
  elif [[ $message != *"is missing: run make dist first"* ]]; then
    echo "FAILED: $name: not taken: $message"
    failures=$((failures + 1))
  fi
}

run_case user 'mkdir -p "$out/sub" && echo mine >"$out/sub/notes.txt" && echo mine >"$out/README"' \
  "holds files package.sh did not write (README)"
run_case beside 'mkdir -p "$out" && echo a.tar.gz >"$out/.package-files" && echo x >"$out/a.tar.gz" && echo mine >"$out/b.zip"' \
  "holds files package.sh did not write (b.zip)"
run_case file 'echo mine >"$out"' "exists and is no folder"
run_case empty 'mkdir -p "$out"' ""
run_case new ':' ""
run_case ours 'mkdir -p "$out" && echo a.tar.gz >"$out/.package-files" && echo x >"$out/a.tar.gz"' ""

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "package.sh output folders: all cases passed"
