#!/usr/bin/env bash
# Sets up the machine, builds the suite and starts the program. Where no
# instrument is attached, the simulator is started first on its local port.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
bin=${BUILD_DIR:-$root/build}/bin

if [ -x "$bin/echolab" ]; then
    "$bin/echolab" &
    simulator=$!
    trap 'kill $simulator 2>/dev/null || true' EXIT
    sleep 0.5
fi
"$bin/vapomon" "$@"
