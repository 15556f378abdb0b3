#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build and test needs is
# missing, and the packages named as arguments (what only one script needs).
set -euo pipefail
packages=(
    build-essential cmake pkg-config python3 clang-format
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6webenginewidgets6
    qt6-svg-dev libqt6svg6
    libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
    libvips-dev libexif-dev libexpat1-dev zlib1g-dev
    adwaita-icon-theme hicolor-icon-theme fonts-dejavu-core
    qt6-translations-l10n tzdata
    xvfb xauth
    desktop-file-utils appstream bash-completion man-db
    python3-html5lib
    "$@"
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

