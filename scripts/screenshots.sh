#!/usr/bin/env bash
# Renders the window and the shared controls into docs/screenshots/*.png:
# offscreen, Czech, DejaVu fonts, a fixed clock and a throw-away home folder,
# so the pictures repeat exactly.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release -DVELMORA_SCREENSHOTS=ON >/dev/null
cmake --build --preset release -j "$(nproc)" --target SorvantoScreenshots
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_RUNTIME_DIR="$home" ./build/release/tests/SorvantoScreenshots docs/screenshots
