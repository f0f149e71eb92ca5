#!/usr/bin/env bash
# Builds the project and runs every test, once under each preset (release, asan).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in release asan; do
    echo "== ${preset}: build"
    # Shard processes, not one process per test: see tests/CMakeLists.txt.
    # A unity build compiles each group of sources once, with one copy of the
    # templates they share: about half the time of a build file by file.
    # Names in anonymous namespaces must therefore differ between a target's
    # files; the presets build file by file, so only this build shows a clash.
    # The benchmarks and the screenshot renderer are run by their own scripts, not here.
    cmake --preset "$preset" -DVELMORA_TEST_SHARDS=4 -DCMAKE_UNITY_BUILD=ON -DVELMORA_BENCH=OFF -DVELMORA_SCREENSHOTS=OFF >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== ${preset}: test"
    results="build/${preset}/test-results"
    rm -rf "$results"
    ctest --preset "$preset" -j "$jobs"
    # As root every test can make what it needs (users, mounts, flags), so a
    # skip there fails the run unless the list allows it.
    strict=()
    [ "$(id -u)" -ne 0 ] || strict=(--strict)
    python3 scripts/test-summary.py "$results" --allowed tests/skips-allowed.txt "${strict[@]}"
done
