#!/usr/bin/env bash
# Builds everything in the release preset and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/VelmoraMain/Sorvanto "$@"
