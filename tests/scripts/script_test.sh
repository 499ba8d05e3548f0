# What the script tests of this folder share, sourced by each: a work
# folder removed at the end, a failure count, and the verdict.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the test: failed when any check failed, else saying what held.
finish() {  # WHAT_HELD
    if [ "$failures" != 0 ]; then
        echo "$failures failed" >&2
        exit 1
    fi
    echo "$1"
}
