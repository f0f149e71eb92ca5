#!/usr/bin/env bash
# Installs the Debian packages the build needs, builds the app and its
# helper (not the tests or benchmarks) in the release preset and starts the
# app: on the desktop, or, where there is no display (a server, a container),
# under a virtual X server, where the window opens unseen.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target Sorvanto VelmoraHelper HelperLauncher
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop display here: starting the app under Xvfb."
    exec xvfb-run -a -s "-screen 0 1600x1200x24" ./build/release/VelmoraMain/Sorvanto "$@"
fi
exec ./build/release/VelmoraMain/Sorvanto "$@"
