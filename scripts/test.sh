#!/usr/bin/env bash
# Builds the project and runs every test, once under each preset (release, asan).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in release asan; do
    echo "== ${preset}: build"
    # Shard processes, not one process per test: see tests/CMakeLists.txt.
    cmake --preset "$preset" -DVELMORA_TEST_SHARDS=4 >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== ${preset}: test"
    ctest --preset "$preset" -j "$jobs"
done
