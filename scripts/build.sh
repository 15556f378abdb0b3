#!/usr/bin/env bash
# Configures and builds into ./build (or $GALERIX_BUILD_DIR). With --sanitize,
# builds with AddressSanitizer and UndefinedBehaviorSanitizer into a folder of
# its own, the same name with "-sanitize" after it, and leaves the benchmarks
# out: timings of an instrumented build mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GALERIX_BUILD_DIR:-build}
options=()
case "${1:-}" in
    "") ;;
    --sanitize)
        build=${build%/}-sanitize
        options=(-DGALERIX_SANITIZE=ON -DGALERIX_BUILD_BENCHMARKS=OFF)
        ;;
    *)
        echo "usage: $0 [--sanitize]" >&2
        exit 2
        ;;
esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
