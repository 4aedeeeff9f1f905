#!/usr/bin/env bash
# Runs a 64-bit ARM Linux program (and the libraries it loads) under
# qemu-aarch64 in user mode, with the host's own arm64 multiarch libraries.
set -euo pipefail
exec qemu-aarch64-static -L / "$@"
