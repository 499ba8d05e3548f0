#!/usr/bin/env bash
# Writes the built-in missions into builtin/missions/.
#   missions.sh <folder of the built generators> <builtin folder>
set -euo pipefail
"$1/missions_make" "$2"
