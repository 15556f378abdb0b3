#!/usr/bin/env bash
# CheckManPage.sh MANPAGE GALERIX
#
# The manual page as built: every option the program's --help names has its
# entry, and man formats it without a warning (what lintian reports too).
# Without man-db the formatting is skipped (status 77) after the options
# were checked.
set -u
page=$1
program=$2

options=$("$program" --help | grep -oE -- '(^|[ [|])-{1,2}[a-z][a-z-]*' | tr -d ' [|' | sort -u)
if [ -z "$options" ]; then
    echo "no options found in the output of $program --help"
    exit 1
fi
missing=0
for option in $options; do
    # Dashes are written \- in roff.
    roff=${option//-/\\-}
    if ! grep -qF -- "$roff" "$page"; then
        echo "the manual page lacks $option"
        missing=1
    fi
done
[ "$missing" -eq 0 ] || exit 1

command -v man >/dev/null || {
    echo "skipped: man is not installed (Debian package man-db)"
    exit 77
}
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man --warnings on $page:"
    echo "$warnings"
    exit 1
fi
