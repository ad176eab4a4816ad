#!/usr/bin/env bash
# The filter's registration and metadata: `melt -query filters` lists lumora, and
# `melt -query filter=lumora` lists every property a new filter has, with the value the filter
# starts with as its default, and each word it takes among the values. So do the editors'
# descriptions: Kdenlive's effect (the rect at the profile's size, which Kdenlive fills in) and
# the settings Shotcut's controls give a new filter.
#
#   query_test.sh MLT_HOST
set -euo pipefail
source "$(dirname "$0")/mlt_test_lib.sh"
repository "$work/mlt"
host=$1

melt -query filters >"$work/filters.yml" 2>/dev/null || fail "melt -query filters failed"
grep -qx '  - lumora' "$work/filters.yml" || fail "melt -query filters has no lumora"
melt -query filter=lumora >"$work/query.yml" 2>/dev/null || fail "melt -query filter=lumora failed"
"$host" properties >"$work/properties.txt" || fail "no new filter's properties"
python3 - "$work/query.yml" "$work/properties.txt" "$LUMORA_MLT_DATA/.." <<'PYTHON' || exit 1
import re, sys, yaml
import xml.etree.ElementTree as ElementTree
text = open(sys.argv[1]).read()
metadata = yaml.safe_load(text[text.index("---"):])
listed = {p["identifier"]: p for p in metadata["parameters"]}
started = dict(line.rstrip("\n").split("=", 1) for line in open(sys.argv[2]))
if metadata["identifier"] != "lumora" or set(listed) != set(started):
    sys.exit(f"FAIL: the metadata lists {sorted(listed)}, a new filter has {sorted(started)}")
for name, value in started.items():
    p = listed[name]
    if str(p.get("default")) != value or not p.get("description"):
        sys.exit(f"FAIL: {name}: default {p.get('default')!r}, the filter starts with {value!r}")
    if "values" in p and value not in p["values"]:
        sys.exit(f"FAIL: {name}: {value!r} is not among the values {p['values']}")
effect = ElementTree.parse(f"{sys.argv[3]}/kdenlive/lumora.xml").getroot()
controls = {p.get("name"): p for p in effect.iter("parameter")}
if effect.get("tag") != "lumora" or set(controls) != set(started):
    sys.exit(f"FAIL: Kdenlive's effect {effect.get('tag')} has {sorted(controls)}, a new filter {sorted(started)}")
for name, value in started.items():
    p = controls[name]
    if name == "rect":
        if (p.get("type"), p.get("default")) != ("animatedrect", "0 0 %width %height"):
            sys.exit(f"FAIL: Kdenlive's rect is {p.get('type')} {p.get('default')!r}")
    elif p.get("default") != value or value not in p.get("paramlist").split(";"):
        sys.exit(f"FAIL: Kdenlive's {name}: default {p.get('default')!r}, the filter starts with {value!r}")
meta = open(f"{sys.argv[3]}/shotcut/lumora/meta.qml").read()
ui = open(f"{sys.argv[3]}/shotcut/lumora/ui.qml").read()
given = dict(re.findall(r"filter\.set\('(\w+)', '([^']*)'\)", ui.split("}", 1)[0]))
if 'mlt_service: "lumora"' not in meta or given != started:
    sys.exit(f"FAIL: Shotcut's filter gives a new filter {given}, the filter starts with {started}")
print("melt -query filter=lumora:", ", ".join(f"{n} [{v}]" for n, v in sorted(started.items())))
PYTHON
