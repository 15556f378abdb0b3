#!/usr/bin/env bash
# ValidateDesktopData.sh desktop|metainfo FILE
#
# Runs the freedesktop validators on the desktop entry or the AppStream data
# as built. A missing validator skips (status 77) with its reason, so a bare
# developer machine still passes; scripts/deps.sh installs both for CI.
set -u
kind=$1
file=$2

skip() {
    echo "skipped: $1 is not installed (Debian package $2)"
    exit 77
}

case "$kind" in
desktop)
    command -v desktop-file-validate >/dev/null || skip desktop-file-validate desktop-file-utils
    # Warnings count too: a desktop may ignore an entry it only warns about.
    report=$(desktop-file-validate "$file" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$report" ]; then
        echo "desktop-file-validate $file:"
        echo "$report"
        exit 1
    fi
    ;;
metainfo)
    command -v appstreamcli >/dev/null || skip appstreamcli appstream
    # --strict fails on warnings and notes alike; pedantic hints are shown
    # but pass.
    appstreamcli validate --no-net --strict --pedantic --explain "$file" || exit 1
    ;;
*)
    echo "usage: $0 desktop|metainfo FILE" >&2
    exit 2
    ;;
esac
