#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# Windows cross build under Wine, the sanitizer build, and a short run of
# every fuzz target over its seed corpus.
# Exits non-zero on any failure.
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$KR_ROOT/tools/deps.sh"
kr_install_deps

jobs=$(nproc)

# The sanitizer and fuzz builds each compile the whole tree again, and the
# Windows builds the server's part and the whole game: on a machine of fewer
# than 8 cores they would not fit CI's time, so they are left out there, and
# the run says so. The normal build alone takes more than that time on two
# cores with a cold compiler cache, so there it builds the game, its tools
# and the tests of every library below the engine, without debug
# information and benchmarks
# (KR_SMALL_MACHINE=0 or 1 overrides the choice).
small_areas="platform;ron;assets;game;render;net;master;gameplay;shell;audio;import;menu"
native_options=(-DKR_BENCH=ON -DKR_TEST_AREAS=)
if [ "${KR_SMALL_MACHINE:-$([ "$jobs" -lt 8 ] && echo 1 || echo 0)}" = 1 ]; then
    native_options=(-DKR_BENCH=OFF -DKR_DEBUG_INFO=-g0 "-DKR_TEST_AREAS=$small_areas")
    echo "korvel: $jobs cores: only the tests of ${small_areas//;/, } are built and run, without the benchmarks (the rest needs 8)" >&2
fi
if [ "$jobs" -lt 8 ]; then
    if [ -z "${KR_SKIP_WINDOWS:-}" ]; then
        export KR_SKIP_WINDOWS=1
        echo "korvel: $jobs cores: the Windows builds are left out (they need 8)" >&2
    fi
    if [ -z "${KR_SKIP_WINDOWS_GAME:-}" ] && [ "$KR_SKIP_WINDOWS" != 1 ]; then
        export KR_SKIP_WINDOWS_GAME=1
        echo "korvel: $jobs cores: the Windows game build is left out (it needs 8)" >&2
    fi
    if [ -z "${KR_SKIP_SANITIZE:-}" ]; then
        export KR_SKIP_SANITIZE=1
        echo "korvel: $jobs cores: the sanitizer build is left out (it needs 8)" >&2
    fi
    if [ -z "${KR_SKIP_FUZZ:-}" ]; then
        export KR_SKIP_FUZZ=1
        echo "korvel: $jobs cores: the fuzz build is left out (it needs 8)" >&2
    fi
fi

# CI starts from a fresh clone and reuses objects through the compiler cache
# alone, so it removes each build tree once its tests have passed: the disk
# then holds one tree at a time, but for the normal tree, which stays until
# the Windows stage is done: its client joins the Windows server.
done_with() {
    if [ "${KR_CLEAN_AFTER:-0}" = 1 ]; then
        rm -rf "$1"
    fi
}

kr_build "$KR_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON "${native_options[@]}"
ctest --test-dir "$KR_ROOT/build" -j "$jobs" --output-on-failure
# The Windows stage joins korvel.exe with the native client of this tree.
if [ "${KR_SKIP_WINDOWS:-0}" = 1 ]; then
    done_with "$KR_ROOT/build"
fi

# The libraries a server is made of, cross-built for Windows with MinGW-w64;
# their tests run under Wine, in a prefix of the build tree's own. Then
# korvel.exe serves a game under Wine, in a fresh prefix, to the native
# client, which watches its bots fight (the test labelled "windows").
#
# Wine, running many programs at once on a busy machine, now and then fails
# to start one or hangs in it (a test that passes alone, a different one each
# run): a failed test under Wine runs once more.
wine_retry="--repeat until-pass:2"
if [ "${KR_SKIP_WINDOWS:-0}" != 1 ]; then
    kr_install_windows_deps
    kr_build "$KR_ROOT/build-win" -DCMAKE_TOOLCHAIN_FILE="$KR_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DKR_SERVER_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON
    ctest --test-dir "$KR_ROOT/build-win" -j "$jobs" --output-on-failure $wine_retry
    KR_WINDOWS_KORVEL="$KR_ROOT/build-win/src/engine/korvel.exe" \
        ctest --test-dir "$KR_ROOT/build" -L '^windows$' --output-on-failure $wine_retry
    done_with "$KR_ROOT/build-win"
    # The whole game for Windows: its libraries cross-built from Debian's
    # sources into a prefix kept between runs (tools/windows_deps.sh), the
    # game against them with its test programs, which run under Wine, the
    # zip a player unpacks (tools/windows_release.sh), and its window under
    # Wine, driven by the native test (labelled "windows" too, skipped above
    # without the game), from the build, from the unpacked zip, and joined to
    # the native dedicated server.
    if [ "${KR_SKIP_WINDOWS_GAME:-0}" != 1 ]; then
        windows_prefix=$("$KR_ROOT/tools/windows_deps.sh" | tail -n 1)
        kr_build "$KR_ROOT/build-wingame" \
            -DCMAKE_TOOLCHAIN_FILE="$KR_ROOT/cmake/mingw-w64-x86_64.cmake" \
            -DKR_WINDOWS_DEPS_PREFIX="$windows_prefix" -DKR_TESTS=ON -DKR_BENCH=OFF \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON
        ctest --test-dir "$KR_ROOT/build-wingame" -j "$jobs" --output-on-failure $wine_retry
        windows_zip=$("$KR_ROOT/tools/windows_release.sh" "$KR_ROOT/build-wingame" \
            "$KR_ROOT/build-wingame/release" | tail -n 1)
        KR_WINDOWS_GAME="$KR_ROOT/build-wingame/src/engine/korvel.exe" KR_WINDOWS_ZIP="$windows_zip" \
            ctest --test-dir "$KR_ROOT/build" -R '^KorvelWindowsGame\.' --output-on-failure $wine_retry
        # The end-to-end suites of the Linux window again, the window
        # korvel.exe under Wine (the tests labelled "windows-game").
        KR_TEST_KORVEL_WINE="$KR_ROOT/build-wingame/src/engine/korvel.exe" \
            ctest --test-dir "$KR_ROOT/build" -L windows-game -j "$(( jobs / 3 ))" --output-on-failure $wine_retry
        done_with "$KR_ROOT/build-wingame"
    fi
    done_with "$KR_ROOT/build"
fi

if [ "${KR_SKIP_SANITIZE:-0}" != 1 ]; then
    kr_build "$KR_ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SANITIZE=ON -DKR_BENCH=OFF \
        -DKR_WERROR=ON
    # Mesa's shader cache thread may still be ending when the leak check stops
    # the threads at exit, and the check's tracer then crashes after a passed
    # test: without the cache there is no such thread.
    asan_ctest() {
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 MESA_SHADER_CACHE_DISABLE=true \
            ctest --test-dir "$KR_ROOT/build-asan" "$@"
    }
    # On a loaded machine Mesa's other threads can still be ending at a GL
    # test's exit too, and the tracer crashes the same way ("Tracer caught
    # signal"). Whether every failure of a run was only that:
    tracer_only() {
        awk '
            /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
                if (failed && !tracer) bad = 1
                failed = ($0 ~ /\*\*\*(Failed|Exception|Timeout)|\*\*\*Not Run/); tracer = 0; next
            }
            failed && /Tracer caught signal/ { tracer = 1 }
            END { if (failed && !tracer) bad = 1; exit bad }' "$1"
    }
    asan_log=$(mktemp)
    if ! asan_ctest -j "$jobs" --output-on-failure 2>&1 | tee "$asan_log"; then
        # A test that failed only so runs again, up to three times. The crash
        # also comes from the layout of the process (the tracer misreads a GL
        # driver's thread-local block; the length of the build's path moves
        # it), and then every run of that test crashes alike: such a test
        # runs once more without the leak check, so that its own failure, and
        # everything AddressSanitizer and UBSan find, still fails the run.
        passed=0
        tracer=0
        for attempt in 1 2 3; do
            if ! tracer_only "$asan_log"; then
                tracer=0
                break
            fi
            tracer=1
            echo "korvel: the tests above failed only by the leak check's tracer crash at exit; running them again ($attempt of 3)" >&2
            if asan_ctest --rerun-failed --output-on-failure 2>&1 | tee "$asan_log"; then
                passed=1
                break
            fi
        done
        if [ "$passed" != 1 ] && [ "$tracer" = 1 ] && tracer_only "$asan_log"; then
            echo "korvel: the leak check's tracer crashes at every exit of the tests above; running them without the leak check" >&2
            if ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
                ctest --test-dir "$KR_ROOT/build-asan" --rerun-failed --output-on-failure; then
                passed=1
            fi
        fi
        if [ "$passed" != 1 ]; then
            rm -f "$asan_log"
            exit 1
        fi
    fi
    rm -f "$asan_log"
    done_with "$KR_ROOT/build-asan"
fi

if [ "${KR_SKIP_FUZZ:-0}" != 1 ]; then
    kr_build "$KR_ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DKR_WERROR=ON
    "$KR_ROOT/tools/fuzz_smoke.sh" "$KR_ROOT/build-fuzz/fuzz" "$KR_ROOT/fuzz/corpus" \
        "${KR_FUZZ_SECONDS:-10}"
    done_with "$KR_ROOT/build-fuzz"
fi
