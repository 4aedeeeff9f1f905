#!/usr/bin/env bash
# Runs a Windows x64 program under wine64, headless and quiet.
#   scripts/wine-run.sh program.exe [arguments...]
# The prefix is WINEPREFIX (default: build/wineprefix in the tree); the first
# run creates it with wineboot, under a lock so parallel runs wait for it, and
# with the Mono and Gecko installers switched off. Without a display the run
# gets its own Xvfb server. Runs on one prefix take turns.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No crash debugger: a program that crashes ends with an error instead of
# waiting for ever in winedbg.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
export WINEARCH=win64
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${BASH_SOURCE[0]}" "$@"
fi

mkdir -p "$(dirname "$WINEPREFIX")"
# One run at a time per prefix: the runs share its wine server, and each ends
# by taking that server down.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # wine64 alone cannot start the 32-bit helpers wineboot asks for; that and
  # the rest of its chatter go to a log beside the prefix.
  "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1 || true
  "$server" -w
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: could not create the prefix $WINEPREFIX (see $WINEPREFIX.log)" >&2
    exit 1
  fi
fi
# Top-level windows not handed to a window manager: with none running under
# Xvfb, Wine would wait seconds for each window it hides or destroys.
if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$WINEPREFIX.log" 2>&1 || true
  "$server" -w
fi

status=0
# A hung program must not stall the whole test run.
timeout --kill-after=10 ${WINE_RUN_TIMEOUT:-900} "$wine" "$@" || status=$?
# The desktop and service processes would linger for seconds; end them now,
# while their display still exists.
"$server" -k 2>/dev/null || true
"$server" -w 2>/dev/null || true
exit $status
