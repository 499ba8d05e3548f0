#!/usr/bin/env bash
# What a dedicated server costs in CPU, beside Debian's OpenArena server
# (ioquake3's engine) in one run on this machine. Every server of a run goes
# side by side, so that all of them see the same machine state:
#   Korvel idle          kr1_5, no bots, no players
#   Korvel 14 bots       kr1_5, 14 bots and one korvel_load player (the
#                        bots play only while a player is in the game)
#   Korvel 16 players    kr1_5, no bots, 16 korvel_load players
#   Korvel 16 + 16       kr1_5, server.max_bots 16 and 16 korvel_load
#                        players (players take bots' places as they join:
#                        it says how many bots are left)
#   OpenArena idle       oa_dm1, no bots
#   OpenArena 14 bots    oa_dm1, 14 bots
# Each server's run time comes from /proc/PID/task/*/schedstat over SECONDS
# after a warm-up; a figure is the median of RUNS runs. A bot's cost is the
# 14-bot server's less the same server idle, over 14 (Korvel's one player is
# left in it, against Korvel); a player's is the 16-player server's less
# idle, over 16. Run by hand; it installs nothing: without openarena-server
# (Debian's package of that name) only Korvel's figures are measured.
# usage: server_cost.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$KR_ROOT/build}" && pwd)
seconds=${2:-45}
runs=${3:-3}
warmup=15
korvel=$build/src/engine/korvel
load=$build/tools/load_client/korvel_load
for program in "$korvel" "$load"; do
    if [ ! -x "$program" ]; then
        echo "no $program: build the project first (./run.sh builds it)" >&2
        exit 1
    fi
done
openarena=$(command -v openarena-server || true)
if [ -z "$openarena" ] && [ -x /usr/games/openarena-server ]; then
    openarena=/usr/games/openarena-server
fi
if [ -z "$openarena" ]; then
    echo "openarena-server is not installed (Debian's package openarena-server):" \
        "measuring Korvel alone" >&2
fi

work=$(mktemp -d)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
"$KR_ROOT/tools/content/dev_asset_dir.sh" "$work/assets" >/dev/null

# The nanoseconds a process's threads have run, from the scheduler's own
# count: the 10 ms ticks of /proc/PID/stat are sampled at the timer, which a
# server waking at a fixed step rate can beat against.
runtime_of() {
    local total=0 task run _
    for task in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$task" || continue
        total=$((total + run))
    done
    echo "$total"
}

# The server's own settings, set through its console and read at its next
# start. The server fields as many bots as its roster has rows, up to
# server.max_bots, so the roster in settings.ron gets a row for each bot.
korvel_data() {  # NAME BOTS -> data directory
    local data=$work/$1 bots=$2
    mkdir -p "$data"
    printf 'set server.max_bots %s\nset server.max_players 40\nquit\n' "$bots" |
        "$korvel" --dedicated --mission kr1_5 --assets "$work/assets" --data "$data" \
            --port 28500 --quiet --master-server "" >"$data/setup.log" 2>&1
    local tanks=(GoldHeavyTank GoldMediumTank BronzeLightTank GoldLightTank BronzeMediumTank
        BronzeHeavyTank) roster=$data/roster.ron
    : >"$roster"
    for ((i = 0; i < bots; i++)); do
        local team=GreenTeam
        if ((i % 2)); then
            team=BlueTeam
        fi
        printf '        BotSlot(tank: "%s", name: "Cost%d [Bot]", team: "%s"),\n' \
            "${tanks[i % ${#tanks[@]}]}" "$i" "$team" >>"$roster"
    done
    awk -v roster="$roster" '
        /^    bots: \[/ { print; while ((getline line < roster) > 0) print line; skip = 1; next }
        skip && /^    \],/ { skip = 0 }
        !skip { print }' "$data/settings.ron" >"$data/settings.new"
    mv "$data/settings.new" "$data/settings.ron"
    echo "$data"
}

# How many bots the server says it fields, asked on its console.
bots_fielded() {  # CONSOLE_FIFO SERVER_OUTPUT -> the count, or nothing
    echo status >"$1"
    local line
    for _ in $(seq 100); do
        line=$(grep -o 'players, [0-9]* bots\?$' "$2" | tail -1 || true)
        if [ -n "$line" ]; then
            line=${line#players, }
            echo "${line%% *}"
            return
        fi
        sleep 0.1
    done
}

listening_port() {  # LOG -> the port the server took, once it says so
    local log=$1 line
    for _ in $(seq 600); do
        line=$(grep -m1 -o 'dedicated server listening on [^ ]*' "$log" || true)
        if [ -n "$line" ]; then
            echo "${line##*:}"
            return
        fi
        if ! kill -0 "$2" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "the server of $log did not start:" >&2
    tail -5 "$log" >&2
    exit 1
}

declare -A cases=(
    [korvel_idle]="0 0" [korvel_bots]="14 1" [korvel_players]="0 16" [korvel_full]="16 16"
)
order=(korvel_idle korvel_bots korvel_players korvel_full)
for name in "${order[@]}"; do
    read -r bots _ <<<"${cases[$name]}"
    korvel_data "$name" "$bots" >/dev/null
done
if [ -n "$openarena" ]; then
    order+=(oa_idle oa_bots)
    oa_bots=(Angelyss Dark Murielle Nekoyss Tanisha Rai Arachna Assassin Ghost Ayumi Jenna
        Beret Headcrash Morgan)
fi

declare -A share
declare -A full_bots
for run in $(seq "$runs"); do
    declare -A server=()
    port=28100
    for name in "${order[@]}"; do
        log=$work/$name.$run.log
        case $name in
        korvel_*)
            read -r bots clients <<<"${cases[$name]}"
            console=$work/$name.console
            rm -f "$console"
            mkfifo "$console"
            "$korvel" --dedicated --mission kr1_5 --assets "$work/assets" \
                --data "$work/$name" --port "$port" --quiet --master-server "" \
                <>"$console" >"$log" 2>&1 &
            server[$name]=$!
            pids+=("$!")
            taken=$(listening_port "$log" "$!")
            if [ "$clients" -gt 0 ]; then
                "$load" --server "127.0.0.1:$taken" --assets "$work/assets" \
                    --clients "$clients" --duration $((warmup + seconds + 10)) \
                    >"$log.load" 2>&1 &
                pids+=("$!")
            fi
            ;;
        oa_*)
            add=()
            if [ "$name" = oa_bots ]; then
                for bot in "${oa_bots[@]}"; do
                    add+=(+addbot "$bot" 3)
                done
            fi
            mkdir -p "$work/oa_home_$name"
            "$openarena" +set fs_homepath "$work/oa_home_$name" +set dedicated 1 \
                +set net_port "$port" +set sv_maxclients 20 +set bot_minplayers 0 \
                +set fraglimit 0 +set timelimit 0 +map oa_dm1 "${add[@]}" \
                </dev/null >"$log" 2>&1 &
            server[$name]=$!
            pids+=("$!")
            ;;
        esac
        port=$((port + 100))
    done
    sleep "$warmup"
    declare -A before=()
    for name in "${order[@]}"; do
        before[$name]=$(runtime_of "${server[$name]}")
    done
    sleep "$seconds"
    for name in "${order[@]}"; do
        after=$(runtime_of "${server[$name]}")
        share[$name.$run]=$(awk -v ns=$((after - before[$name])) -v s="$seconds" \
            'BEGIN { printf "%.4f", ns / 1e9 / s * 100 }')
    done
    # Players take bots' places as they join (server.replace_bots).
    full_bots[$run]=$(bots_fielded "$work/korvel_full.console" "$work/korvel_full.$run.log")
    if [ -n "$openarena" ] && [ "$(grep -c 'entered the game' "$work/oa_bots.$run.log")" -ne 14 ]; then
        echo "OpenArena did not take its 14 bots in run $run" >&2
        exit 1
    fi
    per() {  # SERVER BASE COUNT -> (SERVER - BASE) / COUNT of this run
        awk -v a="${share[$1.$run]}" -v b="${share[$2.$run]}" -v n="$3" \
            'BEGIN { printf "%.4f", (a - b) / n }'
    }
    share[korvel_per_bot.$run]=$(per korvel_bots korvel_idle 14)
    share[korvel_per_player.$run]=$(per korvel_players korvel_idle 16)
    if [ -n "$openarena" ]; then
        share[oa_per_bot.$run]=$(per oa_bots oa_idle 14)
        share[ratio.$run]=$(awk -v k="${share[korvel_per_bot.$run]}" \
            -v o="${share[oa_per_bot.$run]}" 'BEGIN { printf "%.4f", (o > 0 ? k / o : 0) }')
    fi
    stop_all
    echo "run $run of $runs done" >&2
done

median() {  # NAME -> the median over the runs of that server's share
    local name=$1 values=()
    for run in $(seq "$runs"); do
        values+=("${share[$name.$run]}")
    done
    printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "CPU share of one core (%), median of $runs runs of ${seconds} s, each run's figures after it:"
shown=("${order[@]}" korvel_per_bot korvel_per_player)
if [ -n "$openarena" ]; then
    shown+=(oa_per_bot ratio)
fi
for name in "${shown[@]}"; do
    printf '  %-18s %8s   (' "$name" "$(median "$name")"
    for run in $(seq "$runs"); do
        printf ' %s' "${share[$name.$run]}"
    done
    echo ' )'
done
echo "(ratio: Korvel's cost per bot over OpenArena's)"
echo "korvel_full fielded these bots beside its 16 players: ${full_bots[*]}"
