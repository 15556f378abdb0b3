#!/usr/bin/env bash
# Takes the axe-core engine the gallery's tests run into third_party/, at the
# version package-lock.json pins: npm ci checks the package against the lock's
# integrity hash before anything is copied. The tests use the copy, so that
# they run where no package registry can be reached.
#   tests/gallery/update-axe.sh      (needs npm: apt-get install npm)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/package.json" "$here/package-lock.json" "$work/"
(cd "$work" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
for file in axe.min.js LICENSE LICENSE-3RD-PARTY.txt; do
    cp "$work/node_modules/axe-core/$file" "$here/third_party/axe-core/$file"
done
echo "axe-core $(node -p "require('$work/node_modules/axe-core/package.json').version") in $here/third_party/axe-core"
