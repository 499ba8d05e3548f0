#!/usr/bin/env bash
# test.sh's rule of which failed tests of a Wine stage run again, on the
# output of ctest runs recorded in wine_retry/ (small programs of each kind:
# GoogleTest's own, Windows programs under Wine with a DLL or kernel32.dll
# missing or crashing before main or in a test, a GoogleTest program that
# ends before main, its tests named by their parameters): first what
# wine_start_failures makes of each, then what wine_ctest does with them, a
# stand-in for ctest playing them back in turn.
#
#   wine_retry_rule_test.sh TEST_SH
set -euo pipefail
logs=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine_retry
# shellcheck source=test.sh
. "$1"
# shellcheck source=tests/scripts/script_test.sh
. "$(dirname "${BASH_SOURCE[0]}")/script_test.sh"

# The verdicts of a log, kind, number and name, in the log's order.
expect_verdicts() {  # LOG VERDICT...
    local log=$1 got want
    shift
    got=$(wine_start_failures "$logs/$log" | cut -f 1-3)
    want=$(printf '%s\n' "$@")
    if [ "$got" != "$want" ]; then
        fail "$log gives"$'\n'"$got"$'\n'"in place of"$'\n'"$want"
    fi
}
# A failed assertion and a crash inside a test, a process test's failed
# assertion beside what Wine says when it makes a prefix, a Timeout that
# printed nothing and a fixture's set-up that failed saying why are the
# tests' own;
# a program that printed nothing and ended at once (a parameter's test
# among them), Wine's loader error (in a process test too, its server's
# output in the assertion's message), the harness's line for a korvel.exe
# that wrote nothing and ended at once, a crash before GoogleTest's first line
# and a test left out by a set-up that failed are Wine's starts.
expect_verdicts assertion_failure.log \
    $'failed\t1\tLobby.ListsTheServer' $'failed\t2\tLobby.Crashes'
expect_verdicts never_started.log \
    $'start\t4\tServer.MissingDll' $'start\t11\tKorvelServerOnly.RefusesTheImport'
expect_verdicts loader_error.log \
    $'start\t5\tServer.NoKernel32' $'start\t13\tKorvelWindowsServer.ServesTheNativeClient'
expect_verdicts harness_start.log $'start\t14\tKorvelCustomSolo.CustomGameWineUnderXvfb'
expect_verdicts fresh_prefix.log $'failed\t16\tKorvelWindowsServer.ServesInAFreshPrefix'
expect_verdicts crash_at_start.log $'start\t6\tServer.CrashAtStart'
expect_verdicts crash_in_test.log $'failed\t12\tNet.Joins'
expect_verdicts hang_and_fixture.log \
    $'failed\t9\tDisplay.Start' $'start\t10\tRender.Draws' $'failed\t8\tServer.Hangs'
expect_verdicts parameter_name.log $'start\t1\tBuiltIn/Mission.Loads/kr1_5  # GetParam() = "kr1_5"'
expect_verdicts passed.log
# Skipped tests, quick or slow, are no failures: beside them a start that
# failed is run again.
expect_verdicts skipped_beside_start.log $'start\t22\tBanner.Lays'

# The stand-in: each call takes the next log of the queue, records its
# arguments and fails as ctest does when the log names a failed test.
ctest() {
    printf '%s\n' "$*" >>"$work/calls"
    local next
    next=$(head -n 1 "$work/queue")
    sed -i 1d "$work/queue"
    cat "$logs/$next"
    if grep -q '^The following tests FAILED:' "$logs/$next"; then
        return 8
    fi
}

# Runs wine_ctest over the queued logs and checks its status, the
# arguments of each ctest call and a text of what it said (if any).
expect_run() {  # NAME STATUS SAID LOG... -- CALL...
    local name=$1 want_status=$2 said=$3 status=0
    shift 3
    : >"$work/calls"
    : >"$work/queue"
    while [ "$1" != -- ]; do
        echo "$1" >>"$work/queue"
        shift
    done
    shift
    wine_ctest /build 4 -L windows >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" != "$want_status" ]; then
        fail "$name: status $status in place of $want_status"$'\n'"$(cat "$work/err")"
    fi
    local want
    want=$(printf '%s\n' "$@")
    if [ "$(cat "$work/calls")" != "$want" ]; then
        fail "$name: ctest called as"$'\n'"$(cat "$work/calls")"$'\n'"in place of"$'\n'"$want"
    fi
    if [ -n "$said" ] && ! grep -qF -- "$said" "$work/err"; then
        fail "$name: did not say \"$said\""$'\n'"$(cat "$work/err")"
    fi
}
first='--test-dir /build -j 4 --output-on-failure -L windows'
again="--test-dir /build -j 4 --output-on-failure --no-tests=error -I"
expect_run "a start that failed, then passed" 0 \
    "Server.MissingDll: it printed nothing and ended after 0.06 s" \
    never_started.log passed.log -- "$first" "$again 0,0,0,4,11"
expect_run "Wine's loader error, then a failed assertion" 1 \
    "Lobby.ListsTheServer (Failed)" \
    loader_error.log assertion_failure.log -- "$first" "$again 0,0,0,5,13"
expect_run "a start that failed three times" 1 "not started in /build a third time" \
    never_started.log never_started.log never_started.log -- \
    "$first" "$again 0,0,0,4,11" "$again 0,0,0,4,11"
expect_run "a failed assertion" 1 "Lobby.ListsTheServer (Failed)" \
    assertion_failure.log -- "$first"
expect_run "a timeout beside a start that failed" 1 "Server.Hangs (Timeout)" \
    hang_and_fixture.log -- "$first"
expect_run "a parameter's name, spaces, quotes and brackets in it" 0 \
    'BuiltIn/Mission.Loads/kr1_5  # GetParam() = "kr1_5": it printed nothing' \
    parameter_name.log passed.log -- "$first" "$again 0,0,0,1"
expect_run "a pass" 0 "" passed.log -- "$first"
expect_run "skipped tests beside a start that failed, then passed" 0 \
    "Banner.Lays: it printed nothing and ended after 0.02 s" \
    skipped_beside_start.log passed.log -- "$first" "$again 0,0,0,22"

finish "the Wine stages' retry rule holds on every recorded run"
