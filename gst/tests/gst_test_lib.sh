# What the element's test scripts share: a private folder removed on exit, and the one way to
# fail.
work=$(mktemp -d)
cleanup_hooks=()
cleanup() {
    local hook
    for hook in "${cleanup_hooks[@]}"; do
        $hook || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$(basename "$0"): FAIL: $*" >&2
    exit 1
}
