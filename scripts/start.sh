#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja
cmake --build "$top/build" -j "$(nproc)"
if [ -x "$top/build/qorvane/qorvane" ]; then
  exec "$top/build/qorvane/qorvane" "$@"
elif [ -x "$top/build/zel/console/zel" ]; then
  echo "The main program qorvane is not built yet; starting the Zel console program instead." >&2
  exec "$top/build/zel/console/zel" "$@"
else
  echo "Neither the main program qorvane nor the Zel console program is built yet:" >&2
  echo "so far the script system's libraries and their tests exist (run scripts/test.sh)." >&2
fi
