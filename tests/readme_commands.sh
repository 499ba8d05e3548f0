#!/bin/sh
# Holds README.md and docs/*.md to what they name: every `./...`, `tools/...`,
# `docs/...`, `src/...`, `tests/...` (and the other folders of the checkout)
# path in backticks or in an indented command line exists in the checkout,
# and every program under build/src, build/tools, build/bench or build/tests
# that they name is built and answers --help with exit status 0.
# Run as: readme_commands.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
failed=0

# The words of the backtick spans (which may go on over a line break) and of
# the indented lines, one a line, with the punctuation of the sentence around
# them taken off.
words() {
    awk '
        function spans(text) {
            while (match(text, /`[^`]+`/)) {
                print substr(text, RSTART + 1, RLENGTH - 2)
                text = substr(text, RSTART + RLENGTH)
            }
        }
        /^    / { spans(paragraph); paragraph = ""; print; next }
        /^$/ { spans(paragraph); paragraph = ""; next }
        { paragraph = paragraph " " $0 }
        END { spans(paragraph) }' "$1" |
        tr ' \t' '\n\n' |
        sed -e 's/^[("]*//' -e 's/[),.;:"]*$//' |
        grep -v '^$'
}

for page in "$src/README.md" "$src"/docs/*.md; do
    shown=${page#"$src/"}
    for word in $(words "$page" | sort -u); do
        case $word in
            ./build*/* | build-*/*) ;;
            ./build/* | build/*)
                path=${word#./}
                case $path in
                    build/src/* | build/tools/* | build/bench/* | build/tests/*) ;;
                    *) continue ;;
                esac
                case $path in */) continue ;; esac
                program=$build/${path#build/}
                if [ ! -x "$program" ] || [ -d "$program" ]; then
                    echo "$shown names $word, which the build has not made"
                    failed=1
                elif ! timeout 120 "$program" --help > /dev/null 2>&1 < /dev/null; then
                    echo "$shown names $word, whose --help does not end with exit status 0"
                    failed=1
                fi
                ;;
            ./* | tools/* | docs/* | src/* | tests/* | fuzz/* | bench/* | builtin/* | assets/* | cmake/*)
                if [ ! -e "$src/${word#./}" ]; then
                    echo "$shown names $word, which does not exist"
                    failed=1
                fi
                ;;
        esac
    done
done
exit $failed
