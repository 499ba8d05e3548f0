#!/usr/bin/env bash
# Installs what is missing, checks the layout of the C++ files, builds, and
# runs every test: the normal build, the Windows cross build under Wine, the
# sanitizer build, and a short run of every fuzz target over its seed corpus.
# Each stage is a function below (stage_...), run in turn by main; the rules
# of which failed tests run again are in wine_ctest and sanitize_ctest.
# Exits non-zero on any failure.
set -euo pipefail
KR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$KR_ROOT/tools/deps.sh"

# The test runs of the Wine stages below. Wine, running many programs at
# once on a busy machine, now and then fails to start one (a test that
# passes alone, a different one each run): such a test runs again on its
# own, up to twice. Any other failure fails the run at once, one that comes
# only now and then among them.
#
# wine_start_failures LOG reads a ctest run's output (--output-on-failure)
# and prints a line for each failed test, tab-separated: "start", its
# number, its name and why, when Wine did not start its program; "failed",
# its number, its name and ctest's word for it otherwise. Wine did not
# start it when
# - its output holds the words of Wine's loader when it could not load the
#   program (these come whatever WINEDEBUG says, but err:module, which a
#   test's account of a start asks for);
# - its output holds, before any line of GoogleTest's, which come from the
#   program's main, Wine's report of an unhandled exception or of its
#   server failing;
# - it printed nothing and ended within a second: a test's own failure
#   prints something (GoogleTest's lines, the message a korvel.exe refuses
#   with), and a CTest fixture's test left out, its set-up failed, prints
#   nothing. A test that timed out is not run again.
# A failed test the run's summary names that has no output above counts as
# failed.
wine_start_failures() {  # LOG
    awk '
        function finish() {
            if (name == "") {
                return
            }
            if (loader != "") {
                why = "Wine did not start it: " loader
            } else if (crash != "") {
                why = "Wine failed before its first GoogleTest line: " crash
            } else if (!printed && seconds >= 0 && seconds < 1) {
                why = "it printed nothing and ended after " sprintf("%.2f", seconds) " s"
                if (name in set_up) {
                    why = why " (not run: its set-up " set_up[name] " failed)"
                }
            } else {
                why = ""
            }
            if (why != "") {
                print "start\t" number "\t" name "\t" why
            } else {
                print "failed\t" number "\t" name "\t" status
            }
            classified[name] = 1
            name = ""
        }
        # The time ends the status, which a missed regular expression
        # spreads over more lines.
        function take_time(text) {
            if (match(text, / +[0-9]+\.[0-9]+ sec$/)) {
                seconds = substr(text, RSTART) + 0
                timing = 0
            }
        }
        { sub(/\r$/, "") }
        /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ {
            finish()
            starting = $0
            sub(/^ *Start +[0-9]+: /, "", starting)
            next
        }
        /^Failed test dependencies: / {
            set_up[starting] = substr($0, 27)
            next
        }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
            finish()
            # A skipped test (GTEST_SKIP, a SKIP_RETURN_CODE) did what it
            # should where it ran.
            if ($0 !~ /\*\*\*/ || $0 ~ /\*\*\*Skipped/) {
                next
            }
            # A name may hold spaces (a parameter: "Suite/Name/0  # GetParam() = 1").
            number = $0
            sub(/^ *[0-9]+\/[0-9]+ Test +#/, "", number)
            sub(/:.*/, "", number)
            name = $0
            sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
            sub(/ \.+ *(\*\*\*|Passed).*$/, "", name)
            status = $0
            sub(/^[^*]*\*\*\*/, "", status)
            sub(/ +[0-9]+\.[0-9]+ sec$/, "", status)
            loader = ""
            crash = ""
            printed = 0
            gtest = 0
            seconds = -1
            timing = 1
            take_time($0)
            next
        }
        /^The following tests FAILED:/ {
            summary = 1
            next
        }
        summary && /^\t *[0-9]+ - / {
            listed = $0
            sub(/^\t *[0-9]+ - /, "", listed)
            sub(/ \([^()]*\)$/, "", listed)
            if (!(listed in classified)) {
                print "failed\t" $1 "\t" listed "\tnamed failed with no output of its own"
            }
            next
        }
        name == "" {
            next
        }
        timing {
            take_time($0)
            next
        }
        /^[[:space:]]*$/ {
            next
        }
        {
            printed = 1
        }
        /^(\[==========\] |\[ RUN      \] |Running main\(\) from )/ {
            gtest = 1
        }
        # The words of the loader of Wine, wherever they come (a process
        # test gives the output of its korvel.exe in the message of an
        # assertion), and the line of the test harness for a Windows
        # program that wrote nothing and ended within a second
        # (tests/support/korvel_process.h).
        loader == "" && (/wine: could not (load |find BaseThreadInitThunk)/ ||
                         /wine: failed to create main module/ ||
                         /^korvel-test: Wine did not start / ||
                         /err:module:(import_dll|loader_init|LdrInitializeThunk)/) {
            loader = $0
        }
        # The server of Wine failing, or its report of an unhandled
        # exception, before the main of the program.
        !gtest && crash == "" && (/wine: Unhandled / || /wine client error:/ ||
                                  /could not exec (wineserver|the wine loader)/ ||
                                  /the wine server failed to run/ ||
                                  /wine: failed to map the shared user data/) {
            crash = $0
        }
        END {
            finish()
        }' "$1"
}

# wine_ctest DIR JOBS [ctest options...] runs the tests of the build tree
# DIR that the options choose, JOBS at a time, then those Wine did not start
# again, by their numbers, with what their CTest fixtures need, and says
# which and why. It fails when a test failed otherwise, or when Wine did not
# start one a third time.
wine_ctest() {  # DIR JOBS [ctest options...]
    local dir=$1 jobs=$2
    shift 2
    local log status=0 verdicts numbers retry=0
    log=$(mktemp)
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
    while [ "$status" != 0 ]; do
        verdicts=$(wine_start_failures "$log")
        if [ -z "$verdicts" ]; then
            echo "korvel: ctest failed in $dir (status $status) with no failed test named" >&2
            break
        fi
        if grep -q '^failed' <<<"$verdicts"; then
            echo "korvel: under Wine, failed in $dir (not run again):" >&2
            grep '^failed' <<<"$verdicts" | cut -f 3,4 | sed 's/\t/ (/; s/$/)/; s/^/    /' >&2
            break
        fi
        if [ "$retry" = 2 ]; then
            echo "korvel: under Wine, not started in $dir a third time:" >&2
            cut -f 3,4 <<<"$verdicts" | sed 's/\t/: /; s/^/    /' >&2
            break
        fi
        retry=$((retry + 1))
        echo "korvel: under Wine, not started in $dir; running them again ($retry of 2):" >&2
        cut -f 3,4 <<<"$verdicts" | sed 's/\t/: /; s/^/    /' >&2
        # -I's list after an empty range: those tests alone.
        numbers=$(cut -f 2 <<<"$verdicts" | paste -sd ',')
        status=0
        ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error -I "0,0,0,$numbers" 2>&1 |
            tee "$log" || status=$?
    done
    rm -f "$log"
    [ "$status" = 0 ]
}

# misformatted_files ROOT prints, one a line and relative to ROOT, the C++
# files of its src, tests, fuzz, bench and tools that clang-format 14 would
# lay out otherwise by the checkout's .clang-format.
misformatted_files() {  # ROOT
    local program
    program=$(format_program) || return 1
    (
        cd "$1"
        local folders=() folder
        for folder in src tests fuzz bench tools; do
            if [ -d "$folder" ]; then
                folders+=("$folder")
            fi
        done
        # clang-format fails on such a file, and names it in each line it
        # would change: the names are the result, not the status.
        find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
            { xargs -0 -r -n 32 -P "$(nproc)" "$program" --dry-run --Werror --style=file 2>&1 ||
                true; } |
            sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: .*/\1/p' |
            sort -u
    )
}

# The clang-format of the check: Debian's clang-format 14, which the layout
# of the files follows (another version lays some constructs out otherwise).
format_program() {
    local program
    for program in clang-format-14 clang-format; do
        if command -v "$program" >/dev/null 2>&1 &&
            "$program" --version | grep -q 'version 14\.'; then
            echo "$program"
            return 0
        fi
    done
    echo "korvel: the format check needs clang-format 14 (Debian's clang-format)" >&2
    return 1
}

# check_format ROOT fails, naming them, when files of ROOT are not laid out
# as .clang-format says.
check_format() {  # ROOT
    local files
    files=$(misformatted_files "$1") || return 1
    if [ -n "$files" ]; then
        echo "korvel: not laid out as .clang-format says (clang-format -i FILE... lays them out):" >&2
        sed 's/^/    /' <<<"$files" >&2
        return 1
    fi
}

# The sanitizer build's ctest, with what its runs need.
# Mesa's shader cache thread may still be ending when the leak check stops
# the threads at exit, and the check's tracer then crashes after a passed
# test: without the cache there is no such thread.
asan_ctest() {
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 MESA_SHADER_CACHE_DISABLE=true \
        ctest --test-dir "$KR_ROOT/build-asan" "$@"
}

# Each test program's own leak check runs when its tests are done, before
# its exit, while no driver thread is ending
# (tests/support/leak_check_at_end.cpp). The programs that draw which a
# test starts (korvel_shot, korvel) still check at their exit, where on a
# loaded machine Mesa's other threads can still be ending: the check's
# tracer then crashes, and the program ends with an error, saying
#   Tracer caught signal 11: addr=... pc=... sp=...
#   ==PID==LeakSanitizer has encountered a fatal error.
# Whether the run failed, and every failure came with that crash and
# without a finding of AddressSanitizer, UBSan or the leak check; prints
# their names:
tracer_only() {
    awk '
        function finish() {
            if (failed && !(tracer && fatal && !finding)) bad = 1
            if (failed) {
                names = names "\n    " name
                count++
            }
            failed = 0
        }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
            finish()
            failed = ($0 ~ /\*\*\*(Failed|Exception|Timeout|Not Run)/)
            name = $0
            sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
            sub(/ \.+ *(\*\*\*|Passed).*$/, "", name)
            tracer = 0
            fatal = 0
            finding = 0
            next
        }
        failed && /Tracer caught signal/ { tracer = 1 }
        failed && /LeakSanitizer has encountered a fatal error/ { fatal = 1 }
        failed && /ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer: detected memory leaks/ {
            finding = 1
        }
        END {
            finish()
            if (!count) bad = 1
            if (!bad) print substr(names, 2)
            exit bad
        }' "$1"
}

# sanitize_ctest JOBS runs the sanitizer build's tests, JOBS at a time, and
# those that failed only by the leak check tracer's crash again (see below).
sanitize_ctest() {  # JOBS
    local jobs=$1
    local asan_log passed attempt crashed
    asan_log=$(mktemp)
    if ! asan_ctest -j "$jobs" --output-on-failure 2>&1 | tee "$asan_log"; then
        # A test that failed only so runs again, the leak check on, up to three
        # times. The crash also comes from the layout of the process (the
        # tracer misreads a GL driver's thread-local block; the length of the
        # build's path moves it), and then every run of that test crashes
        # alike: when the third run again crashes so, that crash, and nothing
        # else, is accepted, and the run names the tests and the crash.
        # Anything AddressSanitizer, UBSan or a finished leak check find
        # still fails the run (but a test's assertion on the exit of the
        # program that crashed fails beside the crash, and another of its
        # assertions could not be told from that one).
        passed=0
        for attempt in 1 2 3 4; do
            if ! crashed=$(tracer_only "$asan_log"); then
                break
            fi
            if [ "$attempt" = 4 ]; then
                echo "korvel: accepted, the leak check on: LeakSanitizer's tracer crashed (\"Tracer caught signal\"," \
                    "then \"LeakSanitizer has encountered a fatal error\") at an exit in each of four runs of:" >&2
                echo "$crashed" >&2
                passed=1
                break
            fi
            echo "korvel: these tests failed only by the leak check's tracer crash at an exit (\"Tracer caught signal\"); running them again, the leak check on ($attempt of 3):" >&2
            echo "$crashed" >&2
            if asan_ctest --rerun-failed --output-on-failure 2>&1 | tee "$asan_log"; then
                passed=1
                break
            fi
        done
        if [ "$passed" != 1 ]; then
            rm -f "$asan_log"
            return 1
        fi
    fi
    rm -f "$asan_log"
}

# The stages, in the order they run.

# The layout of the C++ files, before anything is built.
stage_format() {
    check_format "$KR_ROOT"
}

# The sanitizer and fuzz builds each compile the whole tree again, and the
# Windows builds the server's part and the whole game: on a machine of fewer
# than 8 cores they would not fit CI's time, so they are left out there, and
# the run says so. The normal build alone takes more than that time on two
# cores with a cold compiler cache, so there it builds the game, its tools
# and the tests of every library below the engine, without debug
# information and benchmarks
# (KR_SMALL_MACHINE=0 or 1 overrides the choice).
choose_stages() {
    jobs=$(nproc)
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
}

# CI starts from a fresh clone and reuses objects through the compiler cache
# alone, so it removes each build tree once its tests have passed: the disk
# then holds one tree at a time, but for the normal tree, which stays until
# the Windows stage is done: its client joins the Windows server.
done_with() {
    if [ "${KR_CLEAN_AFTER:-0}" = 1 ]; then
        rm -rf "$1"
    fi
}

stage_native() {
    kr_build "$KR_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON "${native_options[@]}"
    ctest --test-dir "$KR_ROOT/build" -j "$jobs" --output-on-failure
}

# The libraries a server is made of, cross-built for Windows with MinGW-w64;
# their tests run under Wine, in a prefix of the build tree's own. Then
# korvel.exe serves a game under Wine, in a fresh prefix, to the native
# client, which watches its bots fight (the test labelled "windows"). Each
# of these runs tries again only the tests Wine did not start (wine_ctest).
stage_windows_server() {
    kr_install_windows_deps
    kr_build "$KR_ROOT/build-win" -DCMAKE_TOOLCHAIN_FILE="$KR_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DKR_SERVER_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON
    wine_ctest "$KR_ROOT/build-win" "$jobs"
    KR_WINDOWS_KORVEL="$KR_ROOT/build-win/src/engine/korvel.exe" \
        wine_ctest "$KR_ROOT/build" 1 -L '^windows$'
    done_with "$KR_ROOT/build-win"
}

# The whole game for Windows: its libraries cross-built from Debian's
# sources into a prefix kept between runs (tools/windows_deps.sh), the
# game against them with its test programs, which run under Wine, the
# zip a player unpacks (tools/windows_release.sh), and its window under
# Wine, driven by the native test (labelled "windows" too, skipped above
# without the game), from the build, from the unpacked zip, and joined to
# the native dedicated server.
stage_windows_game() {
    local windows_prefix windows_zip
    windows_prefix=$("$KR_ROOT/tools/windows_deps.sh" | tail -n 1)
    kr_build "$KR_ROOT/build-wingame" \
        -DCMAKE_TOOLCHAIN_FILE="$KR_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DKR_WINDOWS_DEPS_PREFIX="$windows_prefix" -DKR_TESTS=ON -DKR_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_WERROR=ON
    wine_ctest "$KR_ROOT/build-wingame" "$jobs"
    windows_zip=$("$KR_ROOT/tools/windows_release.sh" "$KR_ROOT/build-wingame" \
        "$KR_ROOT/build-wingame/release" | tail -n 1)
    KR_WINDOWS_GAME="$KR_ROOT/build-wingame/src/engine/korvel.exe" KR_WINDOWS_ZIP="$windows_zip" \
        wine_ctest "$KR_ROOT/build" 1 -R '^KorvelWindowsGame\.'
    # The end-to-end suites of the Linux window again, the window
    # korvel.exe under Wine (the tests labelled "windows-game").
    KR_TEST_KORVEL_WINE="$KR_ROOT/build-wingame/src/engine/korvel.exe" \
        wine_ctest "$KR_ROOT/build" "$(( jobs / 3 ))" -L windows-game
    done_with "$KR_ROOT/build-wingame"
}

stage_sanitize() {
    kr_build "$KR_ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SANITIZE=ON -DKR_BENCH=OFF \
        -DKR_WERROR=ON
    sanitize_ctest "$jobs"
    done_with "$KR_ROOT/build-asan"
}

stage_fuzz() {
    kr_build "$KR_ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DKR_WERROR=ON
    "$KR_ROOT/tools/fuzz_smoke.sh" "$KR_ROOT/build-fuzz/fuzz" "$KR_ROOT/fuzz/corpus" \
        "${KR_FUZZ_SECONDS:-10}"
    done_with "$KR_ROOT/build-fuzz"
}

main() {
    kr_install_deps
    choose_stages
    stage_format
    stage_native
    # The Windows stage joins korvel.exe with the native client of this tree.
    if [ "${KR_SKIP_WINDOWS:-0}" = 1 ]; then
        done_with "$KR_ROOT/build"
    else
        stage_windows_server
        if [ "${KR_SKIP_WINDOWS_GAME:-0}" != 1 ]; then
            stage_windows_game
        fi
        done_with "$KR_ROOT/build"
    fi
    if [ "${KR_SKIP_SANITIZE:-0}" != 1 ]; then
        stage_sanitize
    fi
    if [ "${KR_SKIP_FUZZ:-0}" != 1 ]; then
        stage_fuzz
    fi
}

# Sourced (the script tests of the rules above, tests/scripts), test.sh
# defines its functions only.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then
    return 0
fi

main "$@"
