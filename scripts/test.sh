#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# normal build, then the script system again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the thread tests under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -G Ninja
cmake --build "$top/build" -j "$jobs"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

cmake -S "$top" -B "$top/build-sanitize" -G Ninja -DQORVANE_SANITIZE=ON -DQORVANE_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build "$top/build-sanitize" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$top/build-sanitize" && ctest --output-on-failure -j "$jobs")

# The thread tests (the bus, the hosts, the worker threads) under
# ThreadSanitizer; the fifty-megabyte telnet flow is a throughput test that
# outlasts its time limit there.
cmake -S "$top" -B "$top/build-tsan" -G Ninja -DQORVANE_TSAN=ON -DQORVANE_GUI=OFF -DQORVANE_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build "$top/build-tsan" -j "$jobs" --target test_platform test_qorvane
(cd "$top/build-tsan" && ctest --output-on-failure -j "$jobs" -E '_NOT_BUILT$|FiftyMegabytes')

# The fuzzing targets (clang, libFuzzer), each for a few seconds from its
# seeds.
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQORVANE_FUZZ=ON \
  -DQORVANE_GUI=OFF -DQORVANE_BENCH=OFF
cmake --build "$top/build-fuzz" -j "$jobs" --target fuzz_source fuzz_image fuzz_pattern fuzz_date fuzz_kavane \
  fuzz_terminal fuzz_myvt fuzz_telnet fuzz_history fuzz_settings fuzz_syntax fuzz_loadxml fuzz_sqlvalues fuzz_cmdline zel_console
bash "$top/scripts/fuzz-smoke.sh" "$top/build-fuzz" 5
