#!/usr/bin/env bash
# Runs every fuzz target briefly on a scratch copy of its seed corpus, so that
# the targets keep building and the seeds keep passing.
# usage: fuzz_smoke.sh BUILD_FUZZ_DIR CORPUS_DIR SECONDS
set -euo pipefail
bin_dir=$1 corpus_root=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
for target in "$bin_dir"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name"
    if [ -d "$corpus_root/${name#fuzz_}" ]; then
        cp -r "$corpus_root/${name#fuzz_}/." "$work/$name/"
    fi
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
