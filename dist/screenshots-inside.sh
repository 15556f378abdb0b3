#!/usr/bin/env bash
# The part of take-screenshots.sh that runs inside the fresh root, as root
# first, then as the user "ana" with a small picture folder.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
run() { echo "\$ $*"; local s=0; "$@" || s=$?; echo "(exit status $s)"; }

echo "## the installed program, before anything else is installed"
run galerix --version
run dpkg-query -W -f='${Package} ${Version}\n${Depends}\n' galerix

echo "## the tools for the checks and the pictures (not needed by galerix)"
apt-get install -y -q --no-install-recommends man-db imagemagick xvfb xauth xdotool x11-utils >/dev/null
echo "installed: man-db imagemagick xvfb xauth xdotool x11-utils"

id ana >/dev/null 2>&1 || useradd --create-home --shell /bin/bash ana
su - ana -c 'LANG=C.UTF-8 bash -s' <<'AS_ANA'
set -euo pipefail
run() { echo "\$ $*"; local s=0; "$@" || s=$?; echo "(exit status $s)"; }
pictures="$HOME/Imágenes/Vacaciones 2025"
mkdir -p "$pictures" "$HOME/Imágenes/Cumpleaños" "$HOME/Documentos" "$HOME/Música" "$HOME/Web"
i=0
for name in "playa 1" "playa 2" "playa 10" "mapa" "puerto" "faro" "mercado" "catedral" \
        "atardecer" "cena" "barco" "mirador"; do
    colours=("#e07a5f-#f2cc8f" "#3d405b-#81b29a" "#264653-#2a9d8f" "#e76f51-#f4a261")
    convert -size 320x240 "gradient:${colours[i % 4]}" -font DejaVu-Sans -gravity center -pointsize 40 \
        -fill white -annotate 0 "$name" -quality 85 "$pictures/$name.jpg"
    i=$((i + 1))
done
echo "## the picture folder"
ls -1 "$pictures"

# The scheme of the screenshots: a page for the holiday pictures.
cat > /tmp/vacaciones.reg <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\Tags]
"StartBody"="<html><head><title>Vacaciones 2025</title></head><body>\n<h1>Vacaciones 2025</h1>\n<p>$DATE</p>"
"EndBody"="<p>Generado el $DATE a las $TIME</p></body></html>"
"StartGroup1"="<div>"
"EndGroup1"="</div>"
"StartGroup2"="<div>"
"EndGroup2"="</div>"
"MiddleThumbnail"="\n"
"Group"="2"

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\DefText]
"DefTextPairs"="<a href=\"$FILE\"><img src=\"$FILE\" width=\"160\" alt=\"$NAME\"></a>"
"DefTextNones"="<a href=\"$FILE\"><img src=\"$FILE\" width=\"160\" alt=\"$NAME\" style=\"border:4px solid #ccc\"></a>"

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\Options]
"StartPath"="/home/ana/Web"
"StartPath2"="/home/ana/Imágenes/Vacaciones 2025"

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\Folders]
"1"="Cumpleaños"
"2"="Vacaciones 2025"

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\Cumpleaños\Options]
"StartPath"="/home/ana/Web"
"StartPath2"="/home/ana/Imágenes/Cumpleaños"

[HKEY_CURRENT_USER\Software\Vantrel\Galerix\Vacaciones 2025\Options]
"StartPath"="/home/ana/Web"
"StartPath2"="/home/ana/Imágenes/Vacaciones 2025"
REG
echo "## the command line, as the user"
run galerix --import /tmp/vacaciones.reg
run galerix --list-schemes
run galerix --generate --output "$HOME/Web/vacaciones.html"
run head -n 8 "$HOME/Web/vacaciones.html"
echo "\$ galerix --generate --scheme \"Vacaciones 2025\" --examine ... | grep -c \"<a href\""
galerix --generate --scheme "Vacaciones 2025" --examine "$HOME/Imágenes/Vacaciones 2025" | grep -c "<a href"
echo "## man galerix"
MANWIDTH=80 man galerix 2>&1 | head -n 12
echo "(exit status ${PIPESTATUS[0]})"

echo "## the windows under Xvfb"
mkdir -p /tmp/shots
export DISPLAY=:42
Xvfb :42 -screen 0 1280x900x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
sleep 2
# The HTML view's sandbox needs kernel features a chroot does not give, and
# its GPU thread can stall Xvfb's software GLX; neither changes the picture.
QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    galerix >/tmp/galerix-windows.log 2>&1 &
program=$!
main=$(xdotool search --sync --onlyvisible --pid "$program" | head -n 1)
sleep 3
echo "main window: $(xdotool getwindowname "$main"), $(xprop -id "$main" WM_CLASS)"
import -window "$main" /tmp/shots/main-window.png
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key --window "$main" alt+g
sleep 4
result=$(xdotool search --onlyvisible --pid "$program" | grep -v "^$main\$" | head -n 1)
echo "result window: $(xdotool getwindowname "$result")"
import -window "$result" /tmp/shots/result-window.png
# The "Vista Previa" tab; showing the HTML view makes Qt create the window
# anew, so it is looked up again.
xdotool mousemove --window "$result" 145 13 click 1
sleep 6
result=$(xdotool search --onlyvisible --name '^Resultado$' | tail -n 1)
timeout 20 import -window "$result" /tmp/shots/result-preview.png
kill "$program" "$xvfb" 2>/dev/null || true
AS_ANA
ls -l /tmp/shots
