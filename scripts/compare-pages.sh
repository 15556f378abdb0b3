#!/usr/bin/env bash
# Compares the pages two builds of galerix write over one varied folder:
# accented and hostile names, a damaged picture, several picture types, groups,
# every key of the entries, facts and thumbnails; and the sets of pages they
# write over a tree of albums (two levels, an album.txt, a folder.jpg cover,
# captions from sidecars and the picture itself), the ready gallery among them.
# A change that must not alter any page runs this with the build before it and
# the build after it:
#
#     scripts/compare-pages.sh OLD/app/galerix NEW/app/galerix
#
# Each build gets a copy of the folder and a store of its own; the clock is
# fixed (faketime), so "$DATE" and "$TIME" agree. Compared byte for byte: each
# scheme's page, its standard error and exit status, and the names in the
# thumbnail folder; for each set, run twice over the same place (the second
# run replaces its own pages), every file of its output tree after each run,
# the standard error and exit status of each run, and the names of all the
# thumbnails. The record of the pages written is compared with the device,
# inode and change time of each page masked (they differ from run to run);
# a thumbnail record is passed over, as in the single pages' thumbnail folder.
# Needs faketime and libvips-tools ("vips"):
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
gallery_reg="$(dirname "$(realpath "$0")")/../dist/galeria.reg"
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
    make_albums "$top/Página/Álbumes"
    # The gallery in its most common place: its pages among the pictures.
    cp -a "$top/Página/Álbumes" "$top/Galería en su sitio"
    find "$top" -exec touch -h -d "2020-11-12 13:14:15" {} +
    touch -d "2019-01-02 03:04:05" "$fotos/10.jpg"
}

# xmp_packet TEXT: an XMP packet whose description is TEXT.
xmp_packet() {
    printf '%s' '<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">' \
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">' \
        '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:description><rdf:Alt>' \
        "<rdf:li xml:lang=\"x-default\">$1</rdf:li>" \
        '</rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>'
}

# with_xmp JPEG TEXT: puts an XMP packet describing the picture as TEXT into
# JPEG, as an APP1 segment right after its start.
with_xmp() {
    local jpeg=$1 header='http://ns.adobe.com/xap/1.0/' packet length
    packet=$(xmp_packet "$2")
    length=$((2 + $(printf '%s\0%s' "$header" "$packet" | wc -c)))
    {
        head -c 2 "$jpeg"
        printf '%b' "\\xff\\xe1\\x$(printf %02x $((length >> 8)))\\x$(printf %02x $((length & 255)))"
        printf '%s\0%s' "$header" "$packet"
        tail -c +3 "$jpeg"
    } >"$jpeg.new"
    mv "$jpeg.new" "$jpeg"
}

# The albums: two levels, a folder below the last level, an album.txt, a
# folder.jpg cover, an empty and a hidden folder, a damaged picture, and
# captions from each place a caption is read from.
make_albums() {
    local top=$1 verano="$1/2024 verano" nandu="$1/Ñandú & <co>"
    mkdir -p "$verano/Día 1/más abajo" "$nandu" "$top/vacía" "$top/.oculta"
    local name size i=0 sizes=(640x480 480x640 300x300 800x200 200x800)
    for name in "$top/portada.jpg" "$top/última.jpg" "$verano/playa "{1..5}.jpg "$verano/Día 1/ola.jpg" \
        "$verano/Día 1/arena.jpg" "$verano/Día 1/más abajo/concha.jpg" "$nandu/"{folder,zeta,alfa}.jpg \
        "$top/.oculta/secreta.jpg"; do
        size=${sizes[$((i % ${#sizes[@]}))]}
        vips black "${name}[Q=80]" "${size%x*}" "${size#*x}" --bands 3
        i=$((i + 1))
    done
    printf 'Verano «2024»\nDías de playa & sol,\nen dos líneas.\n' >"$verano/album.txt"
    printf 'La portada <de todo>\n' >"$top/portada.txt"
    printf 'Pie de la playa 1 (el .jpg.txt)\n' >"$verano/playa 1.jpg.txt"
    xmp_packet 'Pie de la playa 2 &amp; su XMP aparte' >"$verano/playa 2.xmp"
    xmp_packet 'Pie de la playa 3 (el .jpg.xmp)' >"$verano/playa 3.jpg.xmp"
    with_xmp "$verano/playa 4.jpg" 'Pie de la playa 4, dentro de la foto'
    with_xmp "$verano/Día 1/ola.jpg" 'La ola'
    printf 'El texto gana\n' >"$verano/Día 1/ola.txt"
    # Named on stderr by its path below the examined directory.
    head -c 2000 /dev/zero | tr '\0' 'x' >"$verano/Día 1/más abajo/rota.jpg"
}

entry='<a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$NAME"></a> $NAME $TIME $SIZE $KSIZE $NUMB $WIDTH x $HEIGHT [$TAKEN]'
set_entry='$NUMB $KIND <a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$ALT"></a> $NAME «$CAPTION»'
registry() {
    cat <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\Folders]
"1"="todas"
"2"="hechos"
"3"="simple"
"4"="álbumes"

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

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\álbumes\\Tags]
"StartBody"="<html><body><h1>\$TITLE</h1><p>\$CAPTION</p><nav>\$UP | \$PREV \$PAGE/\$LASTPAGE \$NEXT</nav><p>\$DATE \$TIME</p><table>"
"EndBody"="</table><nav>\$PREV \$NEXT</nav></body></html>"
"StartGroup1"="<tr class=\"uno\">"
"StartGroup2"="<tr class=\"dos\">"
"EndGroup1"="</tr>"
"EndGroup2"="</tr>"
"Group"="2"
"ThumbSize"="48"
"ThumbFolder"="mini álbum"
"AlbumDepth"="2"
"PageSize"="2"
"LinkUp"="<a href=\"\$FILE\" rel=\"up\">\$TITLE</a>"
"LinkPrev"="<a href=\"\$FILE\" rel=\"prev\">« \$TITLE</a>"
"LinkNext"="<a href=\"\$FILE\" rel=\"next\">\$TITLE »</a>"

[HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\álbumes\\DefText]
"DefTextPairs"="<td class=\"par\">${set_entry//\"/\\\"}</td>"
"DefTextNones"="<td class=\"impar\">${set_entry//\"/\\\"}</td>"
"DefTextAlbum"="<td class=\"álbum\">${set_entry//\"/\\\"} «\$TITLE» \$COUNT</td>"
EOF
}

# The build that runs and the place it runs in, set by run().
galerix="" out=""

# generate RESULT ARG...: one run of $galerix with the store in $out and the
# clock fixed; its standard error and exit status in RESULT.err and .status.
# Only the clock is faked, not the files' times: a rerun must find its own
# thumbnails with the times the first run recorded, and faketime does not
# fake every call that reads them.
generate() {
    local result=$1 status=0
    shift
    NO_FAKE_STAT=1 LC_TIME=es_ES.UTF-8 XDG_CONFIG_HOME="$out/config" faketime -f "$stamp" "$galerix" --generate "$@" \
        2>"$result.err" || status=$?
    echo "$status" >"$result.status"
}

# snapshot TREE COPY: TREE's files copied to COPY. The record of a set's
# pages keeps each page's size but not its device, inode and change time,
# which differ from run to run; a thumbnail record is not compared.
snapshot() {
    cp -a "$1" "$2"
    local record
    while IFS= read -r -d '' record; do
        sed -E -i 's/^(page [^ ]+) [0-9]+ [0-9]+ ([0-9]+) [0-9]+$/\1 DEVICE INODE \2 CHANGED/' "$record"
    done < <(find "$2" -type f -name '.galerix-pages.*' -print0)
    while IFS= read -r -d '' record; do
        echo "(a thumbnail record, not compared)" >"$record"
    done < <(find "$2" -type f -name '.galerix-thumbs' -print0)
}

# run_set LABEL OUTPUT ARG...: the set written from OUTPUT (its first page),
# then again over it; after each run the tree of OUTPUT's folder, the errors
# and the status in $out/pages/sets/LABEL and LABEL.rerun.
run_set() {
    local label=$1 output=$2 pass
    shift 2
    mkdir -p "$(dirname "$output")" "$out/pages/sets"
    for pass in "$label" "$label.rerun"; do
        generate "$out/pages/sets/$pass" --output "$output" "$@"
        snapshot "$(dirname "$output")" "$out/pages/sets/$pass"
    done
}

# run_sets BASE: the scheme of albums over BASE's albums, its pages outside
# BASE; the gallery in its own copy of the albums, its pages among them; the
# gallery again over BASE's albums, one level of them in pages of three.
run_sets() {
    local base=$1 site="$out/folder/Galería en su sitio"
    run_set álbumes "$out/folder/Sitio de álbumes/index.html" --scheme álbumes --base "$base" --examine "$base/Álbumes"
    run_set galería "$site/index.html" --scheme Galería --base "$site" --examine "$site"
    run_set galería-1-3 "$out/folder/Sitio de la galería/index.html" --scheme Galería --base "$base" \
        --examine "$base/Álbumes" --album-depth 1 --page-size 3
    (cd "$out/folder" && find . -type f \( -path '*/miniaturas/*' -o -path '*/mini álbum/*' \) ! -name '.galerix-*' \
        -printf '%P %s\n' | LC_ALL=C sort) >"$out/pages/sets/thumbnails.list"
}

# run BUILD NAME: the build's pages, errors and thumbnail names in $work/NAME.
# Both builds run in the same place: a thumbnail folder's subfolders are
# named after the directories they serve.
run() {
    galerix=$1 out="$work/run"
    rm -rf "$out" "${work:?}/$2"
    mkdir -p "$out/config" "$out/pages"
    make_folder "$out/folder"
    registry >"$out/schemes.reg"
    local base="$out/folder/Página" scheme examined
    XDG_CONFIG_HOME="$out/config" "$galerix" --import "$out/schemes.reg" >/dev/null
    XDG_CONFIG_HOME="$out/config" "$galerix" --import "$gallery_reg" >/dev/null
    for scheme in todas hechos simple; do
        for examined in "$base/Fotos de viaje" "$out/folder/Fuera & <lejos>"; do
            generate "$out/pages/$scheme-$(basename "$examined")" --scheme "$scheme" \
                --base "$base" --examine "$examined" --output "$out/pages/$scheme-$(basename "$examined").html"
        done
    done
    (cd "$base/miniaturas" && find . ! -name '.galerix-*' -printf '%P %s\n' | LC_ALL=C sort) >"$out/pages/thumbnails.list"
    run_sets "$base"
    mv "$out/pages" "$work/$2"
    [[ -n "$keep" ]] && mv "$out" "$work/$2/folder"
    rm -rf "$out"
}

run "$old" old
run "$new" new
if diff -r --exclude=folder "$work/old" "$work/new"; then
    pages=$(find "$work/old/sets" -mindepth 2 -name '*.html' ! -name '.*' ! -path '*.rerun/*' | wc -l)
    echo "Same pages: $(ls "$work/old"/*.html | wc -l) pages, $(grep -c '\.jpg ' "$work/old/thumbnails.list") thumbnails;" \
        "$(ls -d "$work/old/sets"/*.rerun | wc -l) sets, each written twice, of $pages pages," \
        "$(grep -c '\.jpg ' "$work/old/sets/thumbnails.list") thumbnails in all; errors and status alike."
else
    echo "The pages differ (above)." >&2
    exit 1
fi
