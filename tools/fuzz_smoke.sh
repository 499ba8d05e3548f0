#!/usr/bin/env bash
# Runs every fuzz target briefly on a scratch copy of its seed corpus, so that
# the targets keep building and the seeds keep passing. The committed text
# seeds are joined by the binary ones the fuzz build's seed writer makes from
# the project's own writers and endpoints.
# usage: fuzz_smoke.sh BUILD_FUZZ_DIR CORPUS_DIR SECONDS
set -euo pipefail
bin_dir=$1 corpus_root=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin_dir/write_fuzz_seeds" "$work/seeds"
# Undefined behaviour fails the run (the build stops on it too), with its stack.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
count=0
for target in "$bin_dir"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name"
    for seeds in "$corpus_root/${name#fuzz_}" "$work/seeds/${name#fuzz_}"; do
        if [ -d "$seeds" ]; then
            cp -r "$seeds/." "$work/$name/"
        fi
    done
    echo "fuzz: $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 "$work/$name" >"$work/$name.log" 2>&1 || {
        tail -n 60 "$work/$name.log"
        echo "fuzz: $name failed" >&2
        exit 1
    }
    count=$((count + 1))
done
echo "fuzz: $count targets passed"
