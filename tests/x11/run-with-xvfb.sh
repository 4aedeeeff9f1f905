#!/usr/bin/env bash
# Runs a program against an X server of its own: a fresh Xvfb (24-bit
# TrueColor, room for the editors the harness places side by side, no TCP,
# no access control on its local socket), whatever DISPLAY says, so no window
# manager, desktop or other program takes part. Xvfb picks a free display
# number itself.
#   tests/x11/run-with-xvfb.sh [emulator...] program [arguments...]
set -euo pipefail

numberFile=$(mktemp)
errorLog=$(mktemp)
cleanup() {
  if [ -n "${server:-}" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -f "$numberFile" "$errorLog"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -ac -noreset 3>"$numberFile" 2>"$errorLog" &
server=$!
for _ in $(seq 1 200); do
  if [ -s "$numberFile" ]; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run-with-xvfb: Xvfb did not start:" >&2
    cat "$errorLog" >&2
    exit 1
  fi
  sleep 0.05
done
number=$(tr -dc '0-9' <"$numberFile")
if [ -z "$number" ]; then
  echo "run-with-xvfb: Xvfb named no display" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY

status=0
timeout --kill-after=10 "${X11_RUN_TIMEOUT:-900}" "$@" || status=$?
exit $status
