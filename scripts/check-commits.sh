#!/usr/bin/env bash
# Checks the subject line of every commit since the history's older subjects were left as they
# landed: "area: what changed", at most 72 characters, so that one-line logs, shortlogs and
# mail subjects show it whole. Merge commits are checked too.
#
#   scripts/check-commits.sh [REV]     REV: the newest commit left unchecked (default: the one below)
set -euo pipefail
cd "$(dirname "$0")/.."

# The history before this commit has subjects of up to 201 characters; it is kept as it landed.
since=${1:-b38bae9}
max=72

if ! git rev-parse --git-dir >/dev/null 2>&1 || ! git cat-file -e "$since^{commit}" 2>/dev/null; then
    # An unpacked release or a shallow clone has no such history to read.
    if [ "${CI:-}" = true ]; then
        echo "check-commits: no history from $since here: CI needs a full clone" >&2
        exit 1
    fi
    echo "check-commits: skipped, no git history from $since"
    exit 0
fi

# Counted in characters, not bytes: a subject may hold a word or a sign outside ASCII.
export LC_ALL=C.UTF-8
bad=""
while IFS=' ' read -r hash subject; do
    [ ${#subject} -le $max ] || bad+="$hash (${#subject}): $subject"$'\n'
done < <(git log --format='%h %s' "$since..HEAD")
if [ -n "$bad" ]; then
    echo "check-commits: these subjects are longer than $max characters; reword them before they land:" >&2
    printf '%s' "$bad" >&2
    exit 1
fi
echo "check-commits: $(git rev-list --count "$since..HEAD") subjects since $since within $max characters"
