#!/usr/bin/env bash
# Formats every C++ file of the project as .clang-format says. With --check,
# changes nothing and fails, naming them, when some files are not formatted.
# The style is pinned to clang-format 14, Debian 12's: another version lays
# some lines out differently.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac
tool=${CLANG_FORMAT:-clang-format}
version=$("$tool" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ "$version" != 14 ]]; then
    echo "$0: clang-format 14 is needed (Debian 12's clang-format package); found: ${version:-none}" >&2
    exit 2
fi
# The sources, not the build folders (build, build-sanitize, ...); a source
# tarball has no git to ask.
mapfile -d '' files < <(find . \( -path './build*' -o -path './.*' \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if ! $check; then
    "$tool" -i -- "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    "$tool" --dry-run --Werror -- "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]})); then
    echo "Not formatted (scripts/format.sh formats them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
