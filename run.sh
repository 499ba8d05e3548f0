#!/usr/bin/env bash
# Installs what is missing, builds, and runs korvel with the given arguments.
# Without an asset directory (no --assets, no KR_ASSETS) and without game data
# in the checkout's gamedata/, korvel runs on the development asset set, laid
# out in build/dev-assets: a fresh machine has no installation of the earlier
# game, and this one can be played.
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$KR_ROOT/tools/deps.sh"
kr_install_deps
kr_build "$KR_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The asset-root probe's files.
kr_has_game_data() {
    [ -f "$1/missions/kr1_1.ron" ] && [ -f "$1/data/tanks.ron" ] &&
        [ -f "$1/models/tanks/tank01.dts" ]
}

dev_assets="$KR_ROOT/build/dev-assets"
"$KR_ROOT/tools/content/dev_asset_dir.sh" "$dev_assets"
assets_given=0
for arg in "$@"; do
    case "$arg" in
        --assets) assets_given=1 ;;
        --) break ;;
    esac
done
if [ "$assets_given" = 0 ] && [ -z "${KR_ASSETS:-}" ] && ! kr_has_game_data "$KR_ROOT/gamedata"; then
    set -- --assets "$dev_assets" "$@"
fi
exec "$KR_ROOT/build/src/engine/korvel" "$@"
