#!/usr/bin/env bash
# Installs the privileged helper; run it as root:
#
#   sudo bash scripts/install-helper.sh [BUILD_DIR]     (BUILD_DIR: build/release)
#
# It puts the helper and its launcher into the app's bundle, owned by root,
# installs the systemd units, makes the group "sorvanto" of the users who may
# use the helper and adds the installing user (the one who ran sudo or
# pkexec) to it. Where systemd runs, it starts the helper's socket; elsewhere
# it says how to start HelperLauncher. Missing programs are built first, as
# the installing user. Running it again is harmless; a helper already running
# sees its file replaced and ends, and the next request starts the new one.
set -euo pipefail
cd "$(dirname "$0")/.."

group=sorvanto
build=${1:-build/release}
bundle=/Applications/Sorvanto.app/Contents/MacOS
units=/etc/systemd/system
socket_unit=com.sorvanto.app.helper.socket
service_unit=com.sorvanto.app.helper.service

if [ "$(id -u)" -ne 0 ]; then
    echo "install-helper.sh: run it as root: sudo bash scripts/install-helper.sh" >&2
    exit 1
fi

user=${SUDO_USER:-}
if [ -z "$user" ] && [ -n "${PKEXEC_UID:-}" ]; then
    user=$(id -nu "$PKEXEC_UID")
fi
[ "$user" = root ] && user=""

helper="$build/VelmoraHelper/VelmoraHelper"
launcher="$build/VelmoraHelper/HelperLauncher"
if [ ! -x "$helper" ] || [ ! -x "$launcher" ]; then
    as_user=()
    [ -n "$user" ] && as_user=(runuser -u "$user" --)
    bash scripts/install-deps.sh
    "${as_user[@]}" cmake --preset release >/dev/null
    "${as_user[@]}" cmake --build --preset release -j "$(nproc)" --target VelmoraHelper HelperLauncher
    build=build/release
    helper="$build/VelmoraHelper/VelmoraHelper"
    launcher="$build/VelmoraHelper/HelperLauncher"
fi

# Root's alone: the helper runs as root, and the app trusts only what nobody
# else can change. Each program arrives by a rename, so a running one keeps
# its file and a helper sees that it was replaced.
place_program() {
    install -m 0755 -o root -g root "$1" "$bundle/.$2.new"
    mv -f "$bundle/.$2.new" "$bundle/$2"
}
install -d -m 0755 -o root -g root "$bundle"
place_program "$helper" VelmoraHelper
place_program "$launcher" HelperLauncher
install -m 0644 -o root -g root "VelmoraHelper/systemd/$socket_unit" "$units/$socket_unit"
install -m 0644 -o root -g root "VelmoraHelper/systemd/$service_unit" "$units/$service_unit"

getent group "$group" >/dev/null || groupadd --system "$group"
if [ -n "$user" ]; then
    usermod -a -G "$group" "$user"
    echo "$user is in the group $group; sessions started from now on may use the helper."
else
    echo "No installing user known (run through sudo or pkexec): add users with: usermod -a -G $group USER"
fi

if [ -d /run/systemd/system ]; then
    systemctl daemon-reload
    systemctl enable "$socket_unit"
    # A socket made before keeps its old group and mode until it is made anew.
    systemctl restart "$socket_unit"
    echo "The helper's socket is active: /run/com.sorvanto.app.helper.socket"
else
    echo "systemd is not running: start the launcher as root, for example:"
    echo "  setsid $bundle/HelperLauncher </dev/null >/dev/null 2>&1 &"
fi
