#!/usr/bin/env python3
"""The options table of docs/vlc.md against VLC's own view of the module: every option VLC lists
for it (cvlc -p lumora --advanced --help-verbose) is a row of the table and no other, with the
default VLC writes into a new configuration file (--reset-config --save-config), the range VLC
shows for a number, and every word VLC offers for a choice. The module reads its words and
defaults from the tables the other front ends read, so the page is held to those too.

    options_test.py DOCS/vlc.md        (VLC_PLUGIN_PATH and LUMORA_SCRIPTS set)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile


def vlc(folder, *args):
    """cvlc's output, run as a user without privileges with its configuration in folder."""
    unprivileged = os.path.join(os.environ["LUMORA_SCRIPTS"], "unprivileged.sh")
    return subprocess.run([unprivileged, folder, "cvlc", *args], capture_output=True, text=True,
                          timeout=60).stdout


def main():
    docs = open(sys.argv[1], encoding="utf-8").read()
    rows = {}
    for line in docs.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 3 and cells[0].startswith("`--lumora-"):
            rows[cells[0].strip("`")[2:]] = (cells[1].strip("`"), cells[2])
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        # nobody may not reach the build tree (a checkout under /root): the module is copied
        # where it can.
        plugins = os.path.join(work, "plugins")
        os.mkdir(plugins)
        for module in glob.glob(os.path.join(os.environ["VLC_PLUGIN_PATH"], "*_plugin.so")):
            shutil.copy(module, plugins)
        os.environ["VLC_PLUGIN_PATH"] = plugins
        help_text = vlc(os.path.join(work, "help"), "-p", "lumora", "--advanced", "--help-verbose")
        vlc(os.path.join(work, "config"), "-I", "dummy", "--reset-config", "--save-config",
            "vlc://quit")
        rc = open(os.path.join(work, "config", "home", ".config", "vlc", "vlcrc"),
                  encoding="utf-8").read()
    listed = dict(re.findall(r"^\s+--(lumora-[a-z]+) (\S+)", help_text, re.M))
    faults = []
    if not listed:
        faults.append("VLC lists no option of the module (is it found?)")
    if set(listed) != set(rows):
        faults.append(f"VLC lists {sorted(listed)}, the page {sorted(rows)}")
    for name, kind in listed.items():
        if name not in rows:
            continue
        default, what = rows[name]
        saved = re.search(rf"^#{name}=(.*)$", rc, re.M)
        saved = saved.group(1) if saved else None
        if saved != ("" if default == "(empty)" else default):
            faults.append(f"{name}: the page's default is {default}, VLC's {saved!r}")
        if kind.startswith("{"):
            for word in kind.strip("{}").split(","):
                if f"`{word}`" not in what:
                    faults.append(f"{name}: VLC offers {word}, the page does not name it")
        bounds = re.search(rf"--{name} <integer \[(\d+) \.\. (\d+)\]>", help_text)
        if bounds and f"{bounds.group(1)} to {bounds.group(2)}" not in what:
            faults.append(f"{name}: VLC's range is {bounds.group(1)} to {bounds.group(2)}")
    for fault in faults:
        print(f"options_test: {fault}", file=sys.stderr)
    print(f"options_test: {len(listed)} options, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
