#!/usr/bin/env bash
# One picture of every sky and terrain texture, labelled, for looking them
# over at a glance: each sky box unfolded as seen from inside (the four walls
# in a row, the top above the first wall), then the terrain textures tiled
# two by two so that a seam would show, then the sky sprites over night blue.
#   contact_sheet.sh OUT_DIR [BUILTIN_DIR]
set -euo pipefail
out=${1:?usage: contact_sheet.sh OUT_DIR [BUILTIN_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
builtin=${2:-$root/builtin}
mkdir -p "$out"
# ImageMagick's default label font is often not installed; take any sans.
font=()
if command -v fc-match >/dev/null 2>&1; then
    f=$(fc-match -f '%{file}' sans 2>/dev/null || true)
    [ -n "$f" ] && font=(-font "$f")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sky box unfolded: the four walls side by side, the top above wall 0.
# Seen from inside, the top's first row meets wall 0's top edge, so the top
# stands upside down above it.
for sky in moon darkcortex; do
    s="$builtin/sky/$sky"
    convert "${s}01.png" "${s}02.png" "${s}03.png" "${s}04.png" +append "$work/${sky}_walls.png"
    convert -size 2048x512 xc:black "$work/${sky}_row.png"
    convert "$work/${sky}_row.png" \( "${s}05.png" -flip \) -gravity northwest -geometry +0+0 \
        -composite "$work/${sky}_top.png"
    convert "$work/${sky}_top.png" "$work/${sky}_walls.png" -append -resize 50% \
        "$work/${sky}_box.png"
done

tiles=()
for f in "$builtin"/terrain/*/*.png; do
    name=$(basename "$f" .png)
    convert "$f" "$f" +append "$work/pair.png"
    convert "$work/pair.png" "$work/pair.png" -append -resize 512x512 "$work/tile_$name.png"
    tiles+=("$work/tile_$name.png")
done
sprites=()
for f in "$builtin"/sky/eclipse.png "$builtin"/sky/halloween_*.png "$builtin"/sky/moon_earth.png \
    "$builtin"/sky/moon_sun.png; do
    name=$(basename "$f" .png)
    # Sprites over a night blue so their transparent parts show as such.
    convert -size 512x512 xc:'#101828' "$f" -composite "$work/sprite_$name.png"
    sprites+=("$work/sprite_$name.png")
done

montage "${font[@]}" -label '%t' -background '#202020' -fill '#E0E0E0' -pointsize 18 \
    "${tiles[@]}" "${sprites[@]}" -tile 5x -geometry 256x256+6+6 "$work/textures.png"
montage "${font[@]}" -label '%t' -background '#202020' -fill '#E0E0E0' -pointsize 18 \
    "$work/moon_box.png" "$work/darkcortex_box.png" -tile 1x -geometry +6+6 "$work/skies.png"
convert "$work/skies.png" "$work/textures.png" -background '#202020' -gravity center -append \
    "$out/contact_sheet.png"
echo "$out/contact_sheet.png"
