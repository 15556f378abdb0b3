#!/bin/sh
# dist/galeria.reg must be exactly what dist/galeria/make-reg.py writes from
# the templates beside it through the program's own --import and --export:
# a template changed without the file, or a file edited by hand, fails here.
#   CheckGaleriaReg.sh PYTHON MAKE-REG.PY GALERIX GALERIA.REG
set -eu
python=$1 script=$2 program=$3 committed=$4
made=$(mktemp)
trap 'rm -f "$made"' EXIT
"$python" "$script" "$program" "$made"
if ! cmp -s "$made" "$committed"; then
    echo "$committed is not what $script writes; run: python3 $script <build>/app/galerix" >&2
    exit 1
fi
