#!/usr/bin/env bash
# Runs a 32-bit x86 Linux program (and the -m32 libraries it loads) under
# qemu-i386 in user mode, with the host's own i386 multiarch libraries.
set -euo pipefail
exec qemu-i386-static -L / "$@"
