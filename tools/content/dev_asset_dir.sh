#!/usr/bin/env bash
# Assembles a complete development asset directory in OUT: the built-in
# files with the development stand-ins laid over them, so the game can be
# pointed at it and played without the earlier game's files.
# Usage: dev_asset_dir.sh OUT
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUT" >&2
    exit 2
fi
KR_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
out="$1"
if [ ! -d "$KR_ROOT/assets/dev" ]; then
    echo "no assets/dev: run tools/content/regenerate.sh first" >&2
    exit 1
fi
mkdir -p "$out"
cp -R "$KR_ROOT/builtin/." "$out/"
cp -R "$KR_ROOT/assets/dev/." "$out/"
