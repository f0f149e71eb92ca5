#!/usr/bin/env bash
# Runs the property-list mutation loop under AddressSanitizer and
# UndefinedBehaviorSanitizer for SECONDS (300 by default) over the corpus of
# tests/data/plist. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
cmake --preset asan -DVELMORA_BENCH=ON >/dev/null
cmake --build --preset asan --target PlistFuzz
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/asan/bench/PlistFuzz "$seconds" tests/data/plist/valid tests/data/plist/hostile
