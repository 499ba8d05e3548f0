#!/usr/bin/env bash
# Writes builtin/sound/: the music loop and the announcer's voice lines.
#   sounds.sh BIN_DIR BUILTIN_DIR
# The voice lines are spoken by espeak-ng (installed here when missing; the
# build and the tests do not need it) and finished by sounds_voice.
set -euo pipefail
bin=$1
out=$2

if ! command -v espeak-ng >/dev/null 2>&1; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends espeak-ng >/dev/null
fi

"$bin/sounds_music" "$out/sound/music/nightdrive.ogg"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file, serial, words: what each pick-up gives the player.
lines=(
    "vocspeedy|101|Speedy shots!"
    "vocbounce|102|Bouncing shots!"
    "vocarea|103|Area blast!"
    "vocmortar|104|Mortar!"
    "vocscatter|105|Scatter shot!"
    "vochealth|106|Full health!"
    "vocreload|107|Reloaded. Standard cannon."
)
for line in "${lines[@]}"; do
    IFS='|' read -r name serial words <<<"$line"
    # A low, measured announcer: US English, slower and deeper than the default.
    espeak-ng -v en-us+m3 -s 145 -p 32 -a 160 -w "$work/$name.wav" "$words"
    "$bin/sounds_voice" "$work/$name.wav" "$out/sound/voice/$name.ogg" "$words" "$serial"
done
