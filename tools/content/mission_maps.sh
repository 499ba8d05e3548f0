#!/usr/bin/env bash
# Writes a top-down picture of each built-in mission (<id>_map.png: the
# ground shaded by height, the play area, spawn points, power-ups, pads and
# props) into the folder given, for a person to look at.
#   mission_maps.sh <output folder> [build folder]
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: mission_maps.sh <output folder> [build folder]}
build=${2:-$KR_ROOT/build-content}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$KR_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKR_TESTS=OFF -DKR_BENCH=OFF >/dev/null
fi
ninja -C "$build" missions_maps >/dev/null
mkdir -p "$out"
"$build/tools/content/missions_maps" "$KR_ROOT/builtin" "$out"
