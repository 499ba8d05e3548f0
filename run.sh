#!/usr/bin/env bash
# Installs what is missing, builds, and runs korvel with the given arguments.
set -euo pipefail
KR_ROOT=$(cd "$(dirname "$0")" && pwd)
. "$KR_ROOT/tools/deps.sh"
kr_install_deps
kr_build "$KR_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$KR_ROOT/build/src/engine/korvel" "$@"
