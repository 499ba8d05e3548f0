#!/usr/bin/env bash
# Runs every fuzz target briefly on a scratch copy of its seed corpus, so that
# the targets keep building and the seeds keep passing. The committed text
# seeds are joined by the binary ones the fuzz build's seed writer makes from
# the project's own writers and endpoints. Targets run side by side, one a
# core (KR_FUZZ_JOBS to change it), since each is one process on one core.
# usage: fuzz_smoke.sh BUILD_FUZZ_DIR CORPUS_DIR SECONDS
set -euo pipefail
bin_dir=$1 corpus_root=$2 seconds=$3
jobs=${KR_FUZZ_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin_dir/write_fuzz_seeds" "$work/seeds"
# Undefined behaviour fails the run (the build stops on it too), with its stack.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The picture decoders run with every new and freed block filled with a
# nonzero byte, whole: a read of memory the decoder never wrote then changes
# what it decodes or trips a check, where a fresh heap of zeros would hide it.
# A tiny file may claim the largest picture the game decodes, 16384 pixels a
# side: a gigabyte of pixels beside the library's own buffers, and seconds of
# instrumented decoding, which the game spends too; they get room for that.
picture_asan_options=malloc_fill_byte=165:max_malloc_fill_size=4294967295
picture_asan_options+=:free_fill_byte=90:max_free_fill_size=4294967295

run_target() {
    local target=$1 name limits=(-timeout=10 -rss_limit_mb=2048)
    name=$(basename "$target")
    local -x ASAN_OPTIONS=${ASAN_OPTIONS:-}
    case $name in
        fuzz_texture_* | fuzz_*picture* | fuzz_*image* | fuzz_*png* | fuzz_*jpeg* | fuzz_*bmp* | fuzz_*gif*)
            ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}$picture_asan_options
            limits=(-timeout=90 -rss_limit_mb=4096)
            ;;
        # One input of the whole-session targets is a whole match: joins, a
        # long play, votes, a mission change and the leaving.
        fuzz_host_session | fuzz_client_session)
            limits+=(-max_len=16384)
            ;;
    esac
    # Crash and slow units go to the scratch folder, not the caller's; the
    # log keeps a failing unit's bytes.
    if "$target" -max_total_time="$seconds" "${limits[@]}" \
        -print_final_stats=0 -artifact_prefix="$work/$name-" "$work/$name" \
        >"$work/$name.log" 2>&1; then
        touch "$work/$name.passed"
    fi
}

targets=()
for target in "$bin_dir"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    mkdir -p "$work/$name"
    for seeds in "$corpus_root/${name#fuzz_}" "$work/seeds/${name#fuzz_}"; do
        if [ -d "$seeds" ]; then
            cp -r "$seeds/." "$work/$name/"
        fi
    done
    targets+=("$target")
done

running=0
for target in "${targets[@]}"; do
    echo "fuzz: $(basename "$target") for ${seconds}s"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    if [ ! -f "$work/$name.passed" ]; then
        tail -n 60 "$work/$name.log"
        echo "fuzz: $name failed" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: ${#targets[@]} targets passed"
