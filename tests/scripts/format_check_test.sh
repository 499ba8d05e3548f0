#!/usr/bin/env bash
# test.sh's check of the C++ files' layout, on small trees laid out by the
# checkout's .clang-format: one laid out as it says passes, and each file a
# badly laid out line is planted in is named, while files the check does not
# cover (other folders, other kinds of file) are not.
#
#   format_check_test.sh TEST_SH CLANG_FORMAT_FILE
set -euo pipefail
# shellcheck source=test.sh
. "$1"
style=$2
# shellcheck source=tests/scripts/script_test.sh
. "$(dirname "${BASH_SOURCE[0]}")/script_test.sh"

tree=$work/tree
mkdir -p "$tree/src/net" "$tree/tests/net" "$tree/tools" "$tree/fuzz" "$tree/bench" "$tree/docs"
cp "$style" "$tree/.clang-format"
laid_out='int twice(int value) {
    return value * 2;
}
'
for file in src/net/a.cpp src/net/a.h tests/net/a_test.cpp tools/b.cpp fuzz/c.cpp bench/d.cpp; do
    printf '%s' "$laid_out" >"$tree/$file"
done
# Outside the check: a folder it does not cover, a file that is not C++.
printf 'int  twice(int value){return value*2;}\n' >"$tree/docs/sample.cpp"
printf 'int  twice(int value){return value*2;}\n' >"$tree/src/net/notes.txt"

# Runs check_format over the tree and checks its status and the files it
# named, one a line (none when it passed).
expect_check() {  # NAME STATUS FILE...
    local name=$1 want_status=$2 status=0 named want
    shift 2
    check_format "$tree" 2>"$work/err" || status=$?
    if [ "$status" != "$want_status" ]; then
        fail "$name: status $status in place of $want_status"$'\n'"$(cat "$work/err")"
    fi
    named=$(sed -n 's/^    //p' "$work/err")
    want=$(printf '%s\n' "$@" | sed '/^$/d')
    if [ "$named" != "$want" ]; then
        fail "$name: named"$'\n'"$named"$'\n'"in place of"$'\n'"$want"
    fi
}

expect_check "a tree laid out as .clang-format says" 0
# A line past the column limit in a header, two statements on a line in a
# test, a brace on its own line in a tool.
printf 'int thrice(int value) { return value * 3 + value * 3 + value * 3 + value * 3 + value * 3 + value; }\n' \
    >>"$tree/src/net/a.h"
printf 'int one() {\n    int a = 1; return a;\n}\n' >>"$tree/tests/net/a_test.cpp"
printf 'int two()\n{\n    return 2;\n}\n' >>"$tree/tools/b.cpp"
expect_check "a misformatted line in three files" 1 src/net/a.h tests/net/a_test.cpp tools/b.cpp
if ! grep -q 'not laid out as .clang-format says' "$work/err"; then
    fail "the failure does not say why"$'\n'"$(cat "$work/err")"
fi

finish "the format check names each misformatted file and only those"
