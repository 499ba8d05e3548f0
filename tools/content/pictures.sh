#!/usr/bin/env bash
# Writes builtin/sky/, the terrain textures under builtin/terrain/ (detail,
# dev, green, moon) and builtin/ui/credits.txt.
#   pictures.sh BIN_DIR BUILTIN_DIR
set -euo pipefail
bin=$1
out=$2
"$bin/pictures_sky" "$out"
"$bin/pictures_terrain" "$out"
"$bin/pictures_text" "$out"
