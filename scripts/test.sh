#!/usr/bin/env bash
# Installs what is missing, checks the C++ files' layout, builds, and runs the
# whole test suite (no display needed).
# With --sanitize, the same under AddressSanitizer and UndefinedBehaviorSanitizer,
# built in a folder of its own (see build.sh); the first fault fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${GALERIX_BUILD_DIR:-build}
case "${1:-}" in
    "") ;;
    --sanitize)
        build=${build%/}-sanitize
        # Leaks count too, and a handler left holding a finished test's locals
        # shows up as a use after return. A developer's own settings come last and win.
        export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
        export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
        ;;
    *)
        echo "usage: $0 [--sanitize]" >&2
        exit 2
        ;;
esac
./scripts/deps.sh
./scripts/format.sh --check
./scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)"
