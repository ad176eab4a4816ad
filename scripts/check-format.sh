#!/usr/bin/env bash
# Checks every C and C++ source and header of the repository (tracked, or new and not ignored)
# against the root .clang-format; with --fix, formats them in place instead. The style is that of
# Debian 12's clang-format 14, which scripts/install-deps.sh installs.
#
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || {
    echo "check-format: clang-format not found (scripts/install-deps.sh build)" >&2
    exit 1
}

files=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] && files+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard -- \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
[ ${#files[@]} -gt 0 ] || { echo "check-format: no C or C++ files found" >&2; exit 1; }

if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi

if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above differ from .clang-format ($(clang-format --version));" \
        "make format rewrites them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
