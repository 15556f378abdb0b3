"""Parses a page as a conforming HTML5 parser does and fails at its first
parse error: python3 CheckHtml5.py PAGE. Needs Debian's python3-html5lib."""

import sys

import html5lib

with open(sys.argv[1], "rb") as page:
    data = page.read()
parser = html5lib.HTMLParser(strict=True)
try:
    parser.parse(data, override_encoding="utf-8")
except html5lib.html5parser.ParseError as error:
    line, column = parser.errors[-1][0] if parser.errors else ("?", "?")
    print(f"{sys.argv[1]}:{line}:{column}: {error}")
    sys.exit(1)
