#!/usr/bin/env bash
# Installs what is missing, builds Galerix in Release mode into ./build-package
# (or $GALERIX_PACKAGE_DIR), and makes the Debian package
# galerix_<version>_amd64.deb there with CPack; lintian then checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GALERIX_PACKAGE_DIR:-build-package}

# What only the package needs besides the build's own: dpkg-shlibdeps
# (dpkg-dev), `file`, which CPack asks what is an ELF file, and lintian.
./scripts/deps.sh dpkg-dev file lintian

# Debian's own hardening flags (stack protector, fortify, read-only
# relocations, bind now), as a package built by its tools would have them.
# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, so those join CXXFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DGALERIX_BUILD_TESTS=OFF -DGALERIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/galerix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/galerix_*.deb)
# Errors fail the script; what lintian still notes is listed in README.md.
lintian --fail-on error "$deb"
echo "$deb"
