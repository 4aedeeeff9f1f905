#!/usr/bin/env bash
# Runs one fuzzer on its committed corpus and regression inputs.
# Usage: run-fuzzer.sh FUZZER FUZZ_SOURCE_DIR KIND WORK_DIR [libFuzzer options...]
# New inputs go to WORK_DIR/corpus (the committed folders are only read),
# a crash to WORK_DIR/artifacts/. Exits non-zero when the fuzzer found one.
set -euo pipefail
fuzzer=$1 source=$2 kind=$3 work=$4
shift 4
mkdir -p "$work/corpus" "$work/artifacts"
# Whole DLL files are larger than the other fuzzers' inputs.
max_len=4096
if [ "$kind" = PeImage ]; then max_len=16384; fi
dirs=("$work/corpus" "$source/corpus/$kind")
if [ -d "$source/regressions/$kind" ]; then dirs+=("$source/regressions/$kind"); fi
exec "$fuzzer" -artifact_prefix="$work/artifacts/" -max_len=$max_len -rss_limit_mb=2048 -print_final_stats=1 \
  "$@" "${dirs[@]}"
