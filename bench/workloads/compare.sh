#!/usr/bin/env bash
# Runs the four script workloads as compiled Zel images (with and without
# debug information) and as the same programs in Lua 5.4 and Tcl 8.6, checks
# that every run printed the same result, and prints the times and ratios.
#
#   bench/workloads/compare.sh [BUILD_DIR] [WORKLOAD...]
#
# BUILD_DIR defaults to ./build (it must hold zel/console/zel); the workloads
# default to all four: arith call string array. Each program runs RUNS times
# (default 3) and the fastest run counts.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(arith call string array)
runs=${RUNS:-3}
zel="$build/zel/console/zel"
[ -x "$zel" ] || { echo "no zel console program at $zel" >&2; exit 2; }
for tool in lua5.4 tclsh8.6; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds of the fastest of $runs runs of the command; its output goes to
# $work/out (the last run's). The clock is the shell's own, read without
# starting a process, so that only the command's run is measured.
fastest() {
    local best="" t
    for _ in $(seq "$runs"); do
        local start end
        start=$EPOCHREALTIME
        "$@" >"$work/out"
        end=$EPOCHREALTIME
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    printf '%.3f' "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-7s %8s %8s %8s %8s | %9s %9s %9s %9s\n' workload zel zel-n lua tcl \
    tcl/zel tcl/zel-n zel/lua zel-n/lua
status=0
for w in "${workloads[@]}"; do
    "$zel" "$here/$w.zls" "$work/$w.zel" 2>"$work/compile.log" ||
        { cat "$work/compile.log" >&2; exit 1; }
    "$zel" -n "$here/$w.zls" "$work/$w-n.zel" 2>"$work/compile.log" ||
        { cat "$work/compile.log" >&2; exit 1; }
    t_zel=$(fastest "$zel" --run "$work/$w.zel"); r_zel=$(cat "$work/out")
    t_zeln=$(fastest "$zel" --run "$work/$w-n.zel"); r_zeln=$(cat "$work/out")
    t_lua=$(fastest lua5.4 "$here/$w.lua"); r_lua=$(cat "$work/out")
    t_tcl=$(fastest tclsh8.6 "$here/$w.tcl"); r_tcl=$(cat "$work/out")
    printf '%-7s %8s %8s %8s %8s | %9s %9s %9s %9s\n' "$w" "$t_zel" "$t_zeln" "$t_lua" "$t_tcl" \
        "$(ratio "$t_tcl" "$t_zel")" "$(ratio "$t_tcl" "$t_zeln")" \
        "$(ratio "$t_zel" "$t_lua")" "$(ratio "$t_zeln" "$t_lua")"
    if [ "$r_zel" != "$r_lua" ] || [ "$r_zeln" != "$r_lua" ] || [ "$r_tcl" != "$r_lua" ]; then
        echo "  results differ: zel '$r_zel', zel -n '$r_zeln', lua '$r_lua', tcl '$r_tcl'" >&2
        status=1
    fi
done
exit $status
