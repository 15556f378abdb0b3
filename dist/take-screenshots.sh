#!/usr/bin/env bash
# Retakes docs/*.png in a freshly made Debian 12 root, where the package is
# the only thing of this project, so the trees show an ordinary user's
# machine. On the way it checks that `apt-get install ./galerix_*.deb` pulls
# every dependency and that the installed program, its manual page and a
# generation work there.
#
#   dist/take-screenshots.sh DEB [OUTPUT_DIR]     (as root; default: docs)
#
# Needs mmdebstrap and the network to the Debian mirror. What every check ran
# and printed goes to /tmp/galerix-screenshots.log (or $LOG).
set -euo pipefail
deb=$(realpath "$1")
out=$(realpath "${2:-docs}")
log=${LOG:-/tmp/galerix-screenshots.log}
root=${SHOTS_ROOT:-/tmp/shots-root}
[ "$(id -u)" -eq 0 ] || { echo "take-screenshots: needs root (it builds a chroot)" >&2; exit 2; }

# The program's helper processes may still hold /dev when the run ends; a
# lazy unmount then detaches it all the same.
cleanup() {
    umount -R "$root/dev" 2>/dev/null || umount -lR "$root/dev" 2>/dev/null || true
    umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT

if [ ! -x "$root/usr/bin/apt-get" ]; then
    mmdebstrap --quiet --variant=apt bookworm "$root"
fi
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
cp "$(dirname "$0")/screenshots-inside.sh" "$root/tmp/"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
{
    echo "## apt-get install ./$(basename "$deb") in a bare Debian 12 root"
    in_root apt-get update -qq
    in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" | tail -n 3
    in_root bash /tmp/screenshots-inside.sh
} 2>&1 | tee "$log"
cp "$root"/tmp/shots/*.png "$out/"
echo "screenshots in $out; log in $log"
