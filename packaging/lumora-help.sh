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
    for command in info render play devices; do
        echo
        echo "lumora $command:"
        "$program" "$command" --help | sed '/^Exit status:/,$d'
    done
    ;;
*)
    echo "usage: $0 --help | --version" >&2
    exit 2
    ;;
esac
