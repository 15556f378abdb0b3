#!/usr/bin/env bash
# Compares the pages two builds of galerix write over one varied folder:
# accented and hostile names, a damaged picture, several picture types, groups,
# every key of the entries, facts and thumbnails. A change that must not alter
# any page runs this with the build before it and the build after it:
#
#     scripts/compare-pages.sh OLD/app/galerix NEW/app/galerix
#
# Each build gets a copy of the folder and a store of its own; the clock is
# fixed (faketime), so "$DATE" and "$TIME" agree. Compared byte for byte: each
# scheme's page, its standard error and exit status, and the names in the
# thumbnail folder. Needs faketime and libvips-tools ("vips"):
#     scripts/deps.sh faketime libvips-tools
# With --keep DIR, the pages and the folders stay in DIR.
set -euo pipefail

keep=""
if [[ "${1:-}" == --keep ]]; then
    keep=$2
    shift 2
fi
if [[ $# -ne 2 ]]; then
    echo "usage: $0 [--keep DIR] OLD_GALERIX NEW_GALERIX" >&2
    exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
for tool in faketime vips; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool is missing (scripts/deps.sh faketime libvips-tools)" >&2
        exit 2
    }
done

if [[ -n "$keep" ]]; then
    mkdir -p "$keep"
    work=$(realpath "$keep")
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

export TZ=Europe/Madrid LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
unset LC_ALL
stamp="2021-03-04 05:06:07"

# The folder: pictures beneath the base directory (a relative prefix) and in a
# directory outside it, names that need escaping, encoding or U+FFFD.
make_folder() {
    local top=$1 fotos="$1/Página/Fotos de viaje" fuera="$1/Fuera & <lejos>"
    mkdir -p "$fotos" "$fuera"
    local sizes=(640x480 480x640 1200x300 300x1200 64x64 2000x1500 17x9)
    local names=(
        "a&b <c>.jpg" '"comillas" y '"'"'apóstrofo'"'"'.jpg' "espacio y ñandú.JPG" "%20 #hash?.jpeg"
        "日本語の写真.jpg" $'línea\nrota.jpg' "barra\\invertida.jpg" "-guion.jpg"
        "$(printf 'x%.0s' {1..200}).jpg" $'bytes \xff\xfe malos.jpg' "Zeta.jpg" "zeta.jpg" "ábaco.jpg"
        "10.jpg" "9.jpg" "imagen.png" "animada.gif" "disfrazada.gif" "sin extensión" "nota.txt"
    )
    local i=0 name size
    for name in "${names[@]}"; do
        size=${sizes[$((i % ${#sizes[@]}))]}
        case "$name" in
            *.txt | "sin extensión") printf 'no es una imagen\n' >"$fotos/$name" ;;
            *.png) vips black "$fotos/$name" "${size%x*}" "${size#*x}" --bands 3 ;;
            *.gif) vips black "$fotos/$name" 40 30 --bands 3 ;;
            *) vips black "$fotos/$name[Q=80]" "${size%x*}" "${size#*x}" --bands 3 ;;
        esac
        i=$((i + 1))
    done
    # Damaged and disguised: their entries stay, a line each on stderr.
    head -c 3000 /dev/zero | tr '\0' 'x' >"$fotos/roto.jpg"
    cp "$fotos/Zeta.jpg" "$fotos/disfrazada.gif"
    vips black "$fuera/uno.jpg" 320 240 --bands 3
    vips black "$fuera/dos y tres.jpg" 240 320 --bands 3
    find "$top" -exec touch -h -d "2020-11-12 13:14:15" {} +
    touch -d "2019-01-02 03:04:05" "$fotos/10.jpg"
}

entry='<a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$NAME"></a> $NAME $TIME $SIZE $KSIZE $NUMB $WIDTH x $HEIGHT [$TAKEN]'
registry() {
    cat <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]
"1"="todas"
"2"="hechos"
"3"="simple"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\todas\\Tags]
"StartBody"="<html><body><p>\$DATE \$TIME</p>"
"EndBody"="<p>\$TIME \$DATE</p></body></html>"
"StartGroup1"="<tr class=\"uno\">"
"StartGroup2"="<tr class=\"dos\">"
"EndGroup1"="</tr><!-- 1 -->"
"EndGroup2"="</tr><!-- 2 -->"
"MiddleThumbnail"="<td>|</td>"
"Group"="3"
"ThumbSize"="96"
"ThumbFolder"="miniaturas"
"PictureTypes"="png, gif jpg"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\todas\\DefText]
"DefTextPairs"="<td class=\"par\">${entry//\"/\\\"}</td>"
"DefTextNones"="<td class=\"impar\">${entry//\"/\\\"}</td>"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\hechos\\Tags]
"Group"="0"
"PictureTypes"="jpg"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\hechos\\DefText]
"DefTextPairs"="\$NAME \$WIDTH \$HEIGHT \$TAKEN"
"DefTextNones"="\$FILE \$SIZE"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\simple\\Tags]
"Group"="1"
EOF
}

# run BUILD NAME: the build's pages, errors and thumbnail names in $work/NAME.
# Both builds run in the same place: a thumbnail folder's subfolders are
# named after the directories they serve.
run() {
    local galerix=$1 out="$work/run"
    rm -rf "$out" "${work:?}/$2"
    mkdir -p "$out/config" "$out/pages"
    make_folder "$out/folder"
    registry >"$out/schemes.reg"
    local base="$out/folder/Página" scheme examined status
    XDG_CONFIG_HOME="$out/config" "$galerix" --import "$out/schemes.reg" >/dev/null
    for scheme in todas hechos simple; do
        for examined in "$base/Fotos de viaje" "$out/folder/Fuera & <lejos>"; do
            status=0
            LC_TIME=es_ES.UTF-8 XDG_CONFIG_HOME="$out/config" faketime -f "$stamp" "$galerix" --generate --scheme "$scheme" \
                --base "$base" --examine "$examined" --output "$out/pages/$scheme-$(basename "$examined").html" \
                2>"$out/pages/$scheme-$(basename "$examined").err" || status=$?
            echo "$status" >"$out/pages/$scheme-$(basename "$examined").status"
        done
    done
    (cd "$base/miniaturas" && find . ! -name '.galerix-*' -printf '%P %s\n' | LC_ALL=C sort) >"$out/pages/thumbnails.list"
    mv "$out/pages" "$work/$2"
    [[ -n "$keep" ]] && mv "$out" "$work/$2/folder"
    rm -rf "$out"
}

run "$old" old
run "$new" new
if diff -r --exclude=folder "$work/old" "$work/new"; then
    echo "Same pages: $(ls "$work/old"/*.html | wc -l) pages, $(grep -c '\.jpg ' "$work/old/thumbnails.list") thumbnails, errors and status alike."
else
    echo "The pages differ (above)." >&2
    exit 1
fi
