#!/bin/sh
# Runs the command on the X display with openbox managing its screen:
# openbox starts first, and the command once openbox runs its start-up
# command, which it does when it has taken the screen. The exit status is
# the command's.
set -u
dir=$(mktemp -d)
mkfifo "$dir/managing"
openbox --sm-disable --startup "sh -c 'echo managing > $dir/managing'" &
wm=$!
read -r _ < "$dir/managing"
"$@"
status=$?
kill "$wm"
wait "$wm" 2>/dev/null
rm -rf "$dir"
exit "$status"
