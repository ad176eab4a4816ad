#!/usr/bin/env python3
"""Every relative link of the README and docs/ must reach a file, and its #anchor a heading.

    scripts/check-doc-links.py [FILE.md...]    (default: README.md and docs/*.md)

Links to web addresses are not followed. Anchors are matched as the repository host makes them
from headings: lower case, punctuation dropped, spaces turned into hyphens. Prints one line per
broken link and exits 1 if there is any.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*```")


def prose(path):
    """The file's lines outside code blocks, without inline code or comments, numbered from 1."""
    inside = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield number, re.sub(r"`[^`]*`|<!--.*?-->", "", line)


def anchors(path):
    """The anchors of a file's headings; a heading's inline code counts as its text."""
    found = set()
    inside = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            inside = not inside
            continue
        heading = None if inside else re.match(r"#{1,6}\s+(.*)", line)
        if heading:
            text = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found


def main(arguments):
    files = [Path(a).resolve() for a in arguments] or [ROOT / "README.md"] + sorted(
        (ROOT / "docs").glob("*.md"))
    broken = 0
    for source in files:
        for number, line in prose(source):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                name, _, anchor = target.partition("#")
                path = (source.parent / name).resolve() if name else source
                where = f"{source.relative_to(ROOT)}:{number}: {target}"
                if not path.exists():
                    print(f"{where}: no such file")
                    broken += 1
                elif anchor and (path.suffix != ".md" or anchor not in anchors(path)):
                    print(f"{where}: no such heading")
                    broken += 1
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
