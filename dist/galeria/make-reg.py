#!/usr/bin/env python3
"""Writes dist/galeria.reg, the scheme "Galería", from the templates beside
this script.

    make-reg.py GALERIX [OUTPUT]

The templates are kept here as plain HTML so that they can be read and
changed; the .reg file is what the program itself exports after importing
them into an empty store, so it is byte for byte what a user would get from
`galerix --export`. The test suite runs this script again and compares.
"""

import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = r"HKEY_CURRENT_USER\Software\Vantrel\Galerix"
NAME = "Galería"

# The page's settings, as the window would store them (every value a text).
SETTINGS = [
    ("Group", "0"),
    ("ThumbSize", "400"),
    ("ThumbFolder", "miniaturas"),
    ("PictureTypes", "gif jpg png webp avif"),
    ("CaptionSources", "txt xmp iptc exif"),
    ("Order", "taken"),
    ("Reverse", "0"),
    # Albums three levels down (a year, a trip, a day), 60 entries a page.
    ("AlbumDepth", "3"),
    ("PageSize", "60"),
]


def template(file_name):
    """A template as the window stores it: CR LF line breaks, none at the end."""
    text = (HERE / file_name).read_text(encoding="utf-8")
    if text.endswith("\n"):
        text = text[:-1]
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def quoted(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"')
    return '"' + escaped.replace("\r", "\\r").replace("\n", "\\n") + '"'


def import_text():
    """The scheme in the one-line form the reader takes from Wine's editor."""
    entry = template("DefTextPairs.html")
    tags = [
        ("StartBody", template("StartBody.html")),
        ("EndBody", template("EndBody.html")),
        ("StartGroup1", ""),
        ("StartGroup2", ""),
        ("EndGroup1", ""),
        ("EndGroup2", ""),
        ("MiddleThumbnail", ""),
    ] + SETTINGS + [(name, template(f"{name}.html")) for name in ("LinkUp", "LinkPrev", "LinkNext")]
    sections = [
        ("Tags", tags),
        ("DefText", [
            ("DefTextPairs", entry),
            ("DefTextNones", entry),
            ("DefTextAlbum", template("DefTextAlbum.html")),
        ]),
        ("Options", []),
    ]
    lines = ["Windows Registry Editor Version 5.00", "", f"[{ROOT}\\Folders]", f'"1"={quoted(NAME)}', ""]
    for section, values in sections:
        lines.append(f"[{ROOT}\\{NAME}\\{section}]")
        lines.extend(f"{quoted(name)}={quoted(value)}" for name, value in values)
        lines.append("")
    return "\r\n".join(lines)


def run(program, *arguments, home):
    environment = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), LC_ALL="C.UTF-8")
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    subprocess.run([program, *arguments], env=environment, check=True)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(f"usage: {sys.argv[0]} GALERIX [OUTPUT]")
    program = sys.argv[1]
    output = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else HERE.parent / "galeria.reg"
    with tempfile.TemporaryDirectory() as folder:
        home = pathlib.Path(folder)
        source = home / "galeria-import.reg"
        source.write_text(import_text(), encoding="utf-8")
        run(program, "--import", str(source), home=home)
        run(program, "--export", str(output), home=home)


if __name__ == "__main__":
    main()
