#!/bin/sh
# The Wine prefixes of the cross build's tests, and the X display its drawing
# tests run on under Wine: Wine's WGL contexts come from its X11 driver, so a
# headless context needs an X server. One Xvfb serves the whole test run (a
# CTest fixture starts and stops it), with a Wine prefix of its own: the
# desktop of a prefix takes the display of the first program its wineserver
# starts, so the prefix of the tests without a display cannot be shared.
#
#   wine_display.sh start DIR PREFIX   starts Xvfb, its display number in DIR
#   wine_display.sh stop DIR PREFIX    ends PREFIX's wineserver and the Xvfb
#   wine_display.sh run DIR command... runs the command on that display, or
#                                      without one when none was started
#                                      (the listing of the tests at build time)
#   wine_display.sh serve DIR PREFIX   starts PREFIX's wineserver and desktop
#                                      without a display, for the tests that
#                                      draw nothing
#   wine_display.sh prefix PREFIX command...
#                                      makes PREFIX with the command (Wine's
#                                      wineboot), up to three times
set -u
action=$1
dir=$2
shift 2

end_wineserver() {
    # A wineserver still running from before (the listing, an earlier run)
    # holds a desktop on another display, or on none.
    WINEPREFIX=$1 wineserver -k 2>/dev/null
    return 0
}

# The prefix's wineserver and its desktop, started here with their output
# to files in DIR: a desktop that a test's first Wine program started would
# hold that test's output open, and CTest would count the test as running
# until the desktop ends, near the end of the run. The server stays after
# its last program for $2 seconds, or until it is ended when $2 is empty.
# The desktop takes the display of the program that starts it.
start_desktop() {
    WINEPREFIX=$1 wineserver "-p$2" >"$dir/wineserver.log" 2>&1 </dev/null
    WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine cmd /c exit \
        >"$dir/desktop.log" 2>&1 </dev/null
}

end_xvfb() {
    if [ -f "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null
        rm -f "$dir/pid" "$dir/display"
    fi
}

case "$action" in
start)
    prefix=$1
    end_xvfb
    end_wineserver "$prefix"
    mkdir -p "$dir"
    rm -f "$dir/ready"
    mkfifo "$dir/ready"
    # Xvfb picks a free display itself and writes its number when it
    # accepts connections; its output goes to a file, so that CTest does
    # not wait for it to end.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$dir/ready" >"$dir/xvfb.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    read -r number <"$dir/ready"
    rm -f "$dir/ready"
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    echo ":$number" >"$dir/display"
    DISPLAY=":$number"
    export DISPLAY
    start_desktop "$prefix" ""
    ;;
serve)
    # Tests may be running in the prefix already: its server is not ended
    # (one running keeps its desktop), and it ends on its own half a minute
    # after the run's last program.
    mkdir -p "$dir"
    (unset DISPLAY WAYLAND_DISPLAY; start_desktop "$1" 30)
    ;;
stop)
    end_wineserver "$1"
    end_xvfb
    ;;
prefix)
    # Now and then Wine leaves a prefix half made on a busy machine (its
    # wineboot then stops at "could not load kernel32.dll"): the prefix is
    # made anew, with no server of it left running.
    prefix=$dir
    for try in 1 2 3; do
        # The registry reaches its files when the prefix's server ends.
        if "$@" && WINEPREFIX=$prefix wineserver -w && [ -f "$prefix/system.reg" ]; then
            exit 0
        fi
        echo "wine_display.sh: making the Wine prefix $prefix failed (try $try of 3)" >&2
        end_wineserver "$prefix"
        rm -rf "$prefix"
    done
    exit 1
    ;;
run)
    if [ -f "$dir/display" ] && [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        DISPLAY=$(cat "$dir/display")
        export DISPLAY
    else
        unset DISPLAY
    fi
    exec "$@"
    ;;
*)
    echo "wine_display.sh: start, serve, stop, run or prefix" >&2
    exit 2
    ;;
esac
