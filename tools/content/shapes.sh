#!/usr/bin/env bash
# Writes the props and projectile shapes (.dts) and their pictures into the
# builtin/ folder. Arguments: the folder of the built generators, builtin/.
set -euo pipefail
bin="$1"
out="$2"
"$bin/shapes_models" "$out"
"$bin/shapes_textures" "$out"
