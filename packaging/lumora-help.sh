#!/bin/sh
# lumora's help as help2man reads it: --version's first line (the rest names the module of the
# build tree), and --help followed by every subcommand's own help, so the man page covers every
# option. LUMORA_PROGRAM is the program to ask.
set -eu
program=${LUMORA_PROGRAM:?LUMORA_PROGRAM names the lumora program}
case "${1:-}" in
--version)
    "$program" --version | head -n 1
    ;;
--help)
    "$program" --help
    for command in info render play stream devices; do
        # Each subcommand is a section of the man page, headed by its usage: a line of its own
        # ending in a colon, followed at once by the indented description and options.
        help=$("$program" "$command" --help | sed '/^Exit status:/,$d')
        printf '\n%s:\n' "$(printf '%s\n' "$help" | sed -n 's/^Usage: //p')"
        printf '  %s\n\n' "$(printf '%s\n' "$help" | head -n 1)"
        printf '%s\n' "$help" | sed '1d; /^Usage: /d; /^$/d; /^[A-Z][a-z]*:$/d; /^[^ ]/s/^/  /'
    done
    ;;
*)
    echo "usage: $0 --help | --version" >&2
    exit 2
    ;;
esac
