#!/usr/bin/env bash
# ctest with the given arguments, as make test runs it. In CI (CI=true) every test must run:
# ctest passes a run whose tests were skipped (SKIP_RETURN_CODE, GTEST_SKIP) or disabled and only
# lists them under "The following tests did not run:", so such a run fails here, naming them, and
# so does a preset or a filter that finds no test at all. Outside CI a skip stays a skip.
#
#   scripts/ctest.sh --preset default -j 2
set -euo pipefail

[ "${CI:-}" = true ] || exec ctest "$@"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --no-tests=error "$@" 2>&1 | tee "$log" || status=$?

# The list ends at the first line that is not a test's (a blank line or ctest's next message).
not_run=$(awk '/^The following tests did not run:/ {list = 1; next}
    list && /^[ \t]+[0-9]+ - / {print; next}
    {list = 0}' "$log")
if [ -n "$not_run" ]; then
    echo "ctest: in CI every test must run, and these did not ($*):" >&2
    echo "$not_run" >&2
    exit 1
fi
exit "$status"
