#!/usr/bin/env python3
"""The page of a directory of pictures as a short script writes it: every
*.gif, then every *.jpg (letter case ignored), each entry from one template
whose keys are replaced in a single scan. cli_bench times it beside
`galerix --generate` with the same template.

    cli_bench.py DIRECTORY PREFIX OUTPUT
"""
import html
import os
import re
import sys
import time
import urllib.parse

ENTRY = ('<td><a href="$FILE"><img src="$FILE" alt="$NAME"></a><br>'
         '$NAME, $KSIZE KB ($SIZE bytes), $TIME, #$NUMB</td>')
KEYS = re.compile(r'\$(?:FILE|NAME|KSIZE|SIZE|TIME|NUMB)')


def pictures(directory):
    gif, jpg = [], []
    with os.scandir(directory) as entries:
        for entry in entries:
            lower = entry.name.lower()
            kind = gif if lower.endswith('.gif') else jpg if lower.endswith('.jpg') else None
            if kind is None or entry.name.startswith('.') or not entry.is_file():
                continue
            info = entry.stat()
            kind.append((entry.name, info.st_size, info.st_mtime))
    return sorted(gif) + sorted(jpg)


def main():
    directory, prefix, output = sys.argv[1:4]
    lines = ['<!-- Generado por Galerix -->', '<table>']
    for number, (name, size, mtime) in enumerate(pictures(directory), 1):
        if number > 1:
            lines.append('')
        values = {
            '$FILE': html.escape(urllib.parse.quote(prefix + name, safe="/ ")),
            '$NAME': html.escape(name),
            '$KSIZE': str(size // 1024),
            '$SIZE': str(size),
            '$TIME': time.strftime('%d/%m/%Y %H:%M:%S', time.localtime(mtime)),
            '$NUMB': str(number),
        }
        lines.append(KEYS.sub(lambda key: values[key.group(0)], ENTRY))
    lines.append('</table>')
    with open(output, 'w', encoding='utf-8', newline='') as page:
        page.write('\r\n'.join(lines) + '\r\n')


if __name__ == '__main__':
    main()
