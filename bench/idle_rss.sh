#!/bin/bash
# Prints the resident memory of the idle main program: `qorvane` started on
# a virtual display of its own (Xvfb) with a fresh home, its window up and
# nothing connected, measured once the figure has stopped changing.
#   bench/idle_rss.sh [PATH-TO-qorvane]     (default build-rel/qorvane/qorvane)
# Prints VmRSS and its split (anonymous, file-backed, shared memory) in KiB,
# then the ten mappings that hold the most.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build-rel/qorvane/qorvane}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

home=$(mktemp -d)
display_file=$(mktemp)
xvfb=""
qorvane=""
cleanup() {
    [ -n "$qorvane" ] && kill "$qorvane" 2>/dev/null && wait "$qorvane" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
    rm -rf "$home" "$display_file"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
display=":$(head -n1 "$display_file")"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
    DISPLAY=$display "$program" >"$home/qorvane.out" 2>&1 &
qorvane=$!

# Idle: the main window is shown and the figure has stopped changing (the
# same three times, a second apart).
for _ in $(seq 300); do
    DISPLAY=$display xdotool search --onlyvisible --name '^Qorvane' >/dev/null 2>&1 && break
    sleep 0.1
done
last=0 same=0
for _ in $(seq 60); do
    sleep 1
    rss=$(awk '/^VmRSS:/{print $2}' "/proc/$qorvane/status")
    if [ "$rss" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$rss
    [ "$same" -ge 3 ] && break
done

[ -n "${SHOT:-}" ] && DISPLAY=$display import -window root "$SHOT"
grep -E '^(VmRSS|RssAnon|RssFile|RssShmem|Threads):' "/proc/$qorvane/status"
echo "largest mappings (KiB):"
awk '/^[0-9a-f]+-[0-9a-f]+ /{name=$6 == "" ? "[anonymous]" : $6} /^Rss:/{rss[name]+=$2}
     END{for (n in rss) print rss[n], n}' "/proc/$qorvane/smaps" | sort -rn | head -10
