#!/usr/bin/env bash
# Rebuilds the generators and writes the program's own content into builtin/.
# Every generator is seeded, so a rerun writes the same bytes. Each area's
# script (tools/content/<area>.sh) receives the build folder and builtin/.
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$KR_ROOT/tools/deps.sh"
kr_install_deps
build="$KR_ROOT/build-content"
kr_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_TESTS=OFF -DKR_BENCH=OFF
for area in missions shapes pictures sounds devassets; do
    script="$KR_ROOT/tools/content/$area.sh"
    # The development stand-ins are not built-in content: they go to assets/dev.
    out="$KR_ROOT/builtin"
    [ "$area" = devassets ] && out="$KR_ROOT/assets/dev"
    if [ -f "$script" ]; then
        echo "content: $area" >&2
        bash "$script" "$build/tools/content" "$out"
    fi
done
