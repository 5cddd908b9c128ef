#!/usr/bin/env bash
# Runs every fuzzing target of the script system for a short time from its
# seeds: scripts/fuzz-smoke.sh [BUILD-FOLDER [SECONDS]] (defaults build-fuzz,
# 5 seconds each). The image target starts from the source seeds compiled by
# the console program of the same build. Fails on the first crash found.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-fuzz}" && pwd)
seconds=${2:-5}
for input in source image pattern date kavane; do
  if [ ! -x "$build/zel/fuzz/fuzz_$input" ]; then
    echo "no $build/zel/fuzz/fuzz_$input: build the fuzzing targets first" >&2
    exit 1
  fi
done
seeds=$top/zel/fuzz/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/image"
for source in "$seeds"/source/*.zls; do
  name=$(basename "${source%.zls}")
  "$build/zel/console/zel" "$source" "$work/image/$name.zel" > /dev/null 2>&1 || true
done
for input in source image pattern date kavane; do
  mkdir -p "$work/$input"
  if [ -d "$seeds/$input" ]; then cp "$seeds/$input"/* "$work/$input/"; fi
  echo "fuzz_$input: $seconds s"
  (cd "$work" && "$build/zel/fuzz/fuzz_$input" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/$input" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY" || true)
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* > /dev/null 2>&1; then
    echo "fuzz_$input found a fault:" >&2
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null >&2
    exit 1
  fi
done
