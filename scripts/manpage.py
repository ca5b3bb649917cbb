#!/usr/bin/env python3
"""Writes the manual page of a program from its own --help and --version
output, so the page never says anything the program does not.

    manpage.py PROGRAM SECTION OUTPUT.gz

The help text's first line is "name - what it does" (the NAME section); the
rest is set as it stands, paragraph by paragraph, without refilling.
"""
import datetime
import gzip
import os
import subprocess
import sys


def roff_escape(line):
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def main():
    program, section, output = sys.argv[1], sys.argv[2], sys.argv[3]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True, env=env).stdout
    version = subprocess.run([program, "--version"], check=True, capture_output=True, text=True, env=env).stdout.strip()
    name = os.path.basename(program)
    lines = help_text.rstrip("\n").split("\n")
    head, _, what = lines[0].partition(" - ")
    if head.strip() != name or not what:
        sys.exit(f"{program}: the first help line must read '{name} - what it does'")
    # A reproducible date: the source's, else the build's.
    stamp = os.environ.get("SOURCE_DATE_EPOCH")
    date = datetime.datetime.fromtimestamp(int(stamp), datetime.timezone.utc) if stamp else datetime.datetime.now(datetime.timezone.utc)
    title = roff_escape(name.upper())
    out = [
        f'.TH {title} {section} "{date:%B %Y}" "{roff_escape(version)}" "User Commands"',
        ".SH NAME",
        f"{roff_escape(name)} \\- {roff_escape(what.strip())}",
        ".SH DESCRIPTION",
    ]
    block = []

    def flush():
        if block:
            out.append(".nf")
            out.extend(roff_escape(b) for b in block)
            out.append(".fi")
            out.append(".PP")
            block.clear()

    for line in lines[1:]:
        if line.strip():
            block.append(line)
        else:
            flush()
    flush()
    if out[-1] == ".PP":
        out.pop()
    data = ("\n".join(out) + "\n").encode("utf-8")
    with open(output, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as gz:
            gz.write(data)


if __name__ == "__main__":
    main()
