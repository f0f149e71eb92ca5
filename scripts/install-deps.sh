#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with; only those missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git ccache
    libicu-dev libssl-dev nlohmann-json3-dev libexpat1-dev
    libcurl4-openssl-dev uuid-dev libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev openssl
    qt6-base-dev qcoro-qt6-dev libqt6svg6 qt6-image-formats-plugins qt6-translations-l10n
    fonts-dejavu-core adwaita-icon-theme
    xvfb x11-utils libx11-dev imagemagick
    time python3 e2fsprogs bindfs
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
