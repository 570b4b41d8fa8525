#!/usr/bin/env bash
# Sets up the machine, builds the suite and starts the program. Where no
# instrument is attached, the simulator is started first on its local port.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh"
bin=${BUILD_DIR:-$root/build}/bin

if [ -x "$bin/echolab" ]; then
    # The instruments' port 818 is a privileged port: as an ordinary user the
    # simulator needs the capability to bind it.
    if [ "$(id -u)" -ne 0 ] && command -v setcap >/dev/null; then
        getcap "$bin/echolab" | grep -q cap_net_bind_service \
            || sudo setcap cap_net_bind_service=+ep "$bin/echolab" || true
    fi
    "$bin/echolab" &
    simulator=$!
    trap 'kill $simulator 2>/dev/null || true' EXIT
    sleep 0.5
fi
"$bin/vapomon" "$@"
