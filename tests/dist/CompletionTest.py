#!/usr/bin/env python3
"""Types into a real interactive bash, with bash-completion and galerix's
completion loaded, and reads back the line as completion left it.

The scheme names come from a stand-in `galerix` whose --list-schemes prints
names with spaces and quotes: what matters is that each completed word reads
back as the stored name, whether the user typed it bare, after a backslash or
inside a quote.

Usage: CompletionTest.py COMPLETION_FILE. Status 77: bash-completion is not
installed (skipped).
"""
import os
import pty
import select
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

SCHEMES = ["Mis vacaciones", "Mis fotos", "Ana's \"web\"", "Trabajo", "-raro"]

# What is typed (a tab asks for completion) and the line it must leave.
CASES = [
    ("galerix --sch\t", "galerix --scheme "),
    ("galerix --li\t", "galerix --list-schemes "),
    ("galerix --generate --al\t", "galerix --generate --album-depth "),
    ("galerix --generate --page-s\t", "galerix --generate --page-size "),
    # A number: no file names offered.
    ("galerix --generate --page-size \t", "galerix --generate --page-size "),
    ("galerix --scheme Tr\t", "galerix --scheme Trabajo "),
    ("galerix --scheme Mis\\ v\t", "galerix --scheme Mis\\ vacaciones "),
    ("galerix --scheme \"Mis f\t", "galerix --scheme \"Mis fotos\" "),
    ("galerix --scheme 'Mis v\t", "galerix --scheme 'Mis vacaciones' "),
    ("galerix --scheme An\t", "galerix --scheme Ana\\'s\\ \\\"web\\\" "),
    ("galerix --scheme=Tr\t", "galerix --scheme=Trabajo "),
    ("galerix --generate --scheme -r\t", "galerix --generate --scheme -raro "),
    # The common beginning of two names, and no more.
    ("galerix --scheme Mi\t", "galerix --scheme Mis\\ "),
]

END = "#END"


def read_until(fd, done, seconds=30):
    out = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        out += data
        if done(out.decode(errors="replace")):
            break
    return out


def complete(stand_in_dir, completion_file, typed):
    pid, fd = pty.fork()
    if pid == 0:
        env = {
            "PATH": stand_in_dir + ":/usr/bin:/bin",
            "HOME": stand_in_dir,
            "PS1": "ready> ",
            "INPUTRC": "/dev/null",
            "TERM": "dumb",
        }
        os.chdir(stand_in_dir)
        os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
    # Typed ahead, the line would be echoed by the terminal before readline
    # runs; so it waits for the prompt after the set-up, which readline shows
    # once it has the terminal.
    os.write(fd, f"source {BASH_COMPLETION}; source {completion_file}; echo SET-UP\n".encode())
    read_until(fd, lambda text: "\nSET-UP\nready> " in text.replace("\r", ""))
    # Ctrl-E: to the end of what completion left.
    os.write(fd, f"{typed}\x05 {END}\nexit\n".encode())
    out = read_until(fd, lambda text: False)
    os.waitpid(pid, 0)
    # The bell rings where completion stops short of a whole name.
    text = out.decode(errors="replace").replace("\a", "").replace("\r", "\n")
    for line in text.split("\n"):
        if line.endswith(" " + END) and "galerix" in line:
            return line[line.index("galerix"):-len(" " + END)]
    return None


def main():
    completion_file = os.path.abspath(sys.argv[1])
    if not os.path.exists(BASH_COMPLETION):
        print("skipped: bash-completion is not installed (Debian package bash-completion)")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory() as stand_in_dir:
        program = os.path.join(stand_in_dir, "galerix")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n")
            f.write('[ "$1" = --list-schemes ] || exit 2\n')
            for name in SCHEMES:
                f.write("printf '%s\\n' '" + name.replace("'", "'\\''") + "'\n")
        os.chmod(program, 0o755)
        for typed, expected in CASES:
            got = complete(stand_in_dir, completion_file, typed)
            if got != expected:
                failures += 1
                print(f"typed {typed!r}: expected {expected!r}, got {got!r}")
    print(f"completion: {len(CASES) - failures} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
