#!/usr/bin/env bash
# Writes the development asset set: stand-in shapes, pictures and sounds for
# what an import would put in place for play. Arguments: the folder of the
# built generators, the output folder (assets/dev).
set -euo pipefail
bin="$1"
out="$2"
"$bin/dev_shapes" "$out"
"$bin/dev_textures" "$out"
"$bin/dev_hud" "$out"
"$bin/dev_sounds" "$out"
"$bin/dev_missions" "$out"
