#!/usr/bin/env bash
# Checks a plug-in DLL's PE headers:
#   check_dll_headers.sh OBJDUMP DLL MACHINE      MACHINE: i386 or x86-64
# - the machine type is MACHINE and the image is a DLL;
# - the export table holds exactly one entry: QueryModule, by name, at ordinal 1;
# - the DLL imports from KERNEL32.dll and msvcrt.dll and nothing else (runtime linked in).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 OBJDUMP DLL MACHINE" >&2
    exit 2
fi
objdump=$1 dll=$2 machine=$3

headers=$("$objdump" -p "$dll") || { echo "FAIL: $objdump cannot read $dll" >&2; exit 1; }
failed=0
fail() { echo "FAIL: $dll: $*" >&2; failed=1; }

format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$headers" | head -n1)
[ "$format" = "pei-$machine" ] || fail "file format '$format', expected 'pei-$machine'"

# The DLL flag among the image characteristics.
awk '/^Characteristics/ {on=1; next} on && /^$/ {exit} on' <<<"$headers" | grep -qx $'\tDLL' ||
    fail "the image is not flagged as a DLL"

# Export address table: one entry, ordinal 1.
addresses=$(awk '/^Export Address Table -- Ordinal Base/ {on=1; next} on && /^$/ {exit} on' <<<"$headers")
address_count=$(grep -c '\[' <<<"$addresses" || true)
[ "$address_count" -eq 1 ] || fail "$address_count entries in the export address table, expected 1"
grep -q '+base\[ *1\]' <<<"$addresses" || fail "the export is not at ordinal 1: $addresses"

# Name table: QueryModule only.
names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^$/ {exit} on' <<<"$headers" |
    sed 's/^\s*\[ *[0-9]*\] *//')
[ "$names" = "QueryModule" ] || fail "exported names '$(tr '\n' ' ' <<<"$names")', expected 'QueryModule'"

# Imports: system DLLs only.
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] ||
    fail "imports from '$imports', expected 'KERNEL32.dll msvcrt.dll'"

[ "$failed" -eq 0 ] || exit 1
echo "ok: $dll is a $machine DLL exporting only QueryModule @1, importing KERNEL32.dll and msvcrt.dll"
