#!/usr/bin/env bash
# Installs what is missing, builds, and starts Galerix.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh
exec "${GALERIX_BUILD_DIR:-build}/app/galerix" "$@"
