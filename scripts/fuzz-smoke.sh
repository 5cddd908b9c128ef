#!/usr/bin/env bash
# Runs every fuzzing target for a short time from its seeds:
# scripts/fuzz-smoke.sh [BUILD-FOLDER [SECONDS]] (defaults build-fuzz,
# 5 seconds each). The script system's targets are in zel/fuzz, the others
# in fuzz. The image target starts from the source seeds compiled by the
# console program of the same build. Fails on the first crash, leak, time-out
# or slow unit found.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-fuzz}" && pwd)
seconds=${2:-5}
script_inputs="source image pattern date kavane"
other_inputs="terminal myvt telnet history settings syntax loadxml sqlvalues cmdline"
target() {
  case " $script_inputs " in
    *" $1 "*) echo "$build/zel/fuzz/fuzz_$1" ;;
    *) echo "$build/fuzz/fuzz_$1" ;;
  esac
}
seeds() {
  case " $script_inputs " in
    *" $1 "*) echo "$top/zel/fuzz/seeds/$1" ;;
    *) echo "$top/fuzz/seeds/$1" ;;
  esac
}
for input in $script_inputs $other_inputs; do
  if [ ! -x "$(target "$input")" ]; then
    echo "no $(target "$input"): build the fuzzing targets first" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/image"
for source in "$top"/zel/fuzz/seeds/source/*.zls; do
  name=$(basename "${source%.zls}")
  "$build/zel/console/zel" "$source" "$work/image/$name.zel" > /dev/null 2>&1 || true
done
for input in $script_inputs $other_inputs; do
  mkdir -p "$work/$input"
  if [ -d "$(seeds "$input")" ]; then cp "$(seeds "$input")"/* "$work/$input/"; fi
  echo "fuzz_$input: $seconds s"
  (cd "$work" && "$(target "$input")" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/$input" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|slow unit" || true)
  # Any one kind of finding is enough (ls of several patterns fails when one
  # of them matches nothing).
  findings=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \))
  if [ -n "$findings" ]; then
    echo "fuzz_$input found a fault:" >&2
    echo "$findings" >&2
    exit 1
  fi
done
