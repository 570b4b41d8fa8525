#!/usr/bin/env bash
# Sets up the machine, builds the suite and runs every test through CTest.
# With --sanitize the build and the tests run under AddressSanitizer and UBSan
# (in build-sanitize/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
if [ "${1:-}" = "--sanitize" ]; then
    export BUILD_DIR=$root/build-sanitize BUILD_TYPE=Debug
    "$root/scripts/build.sh" -DVAPOMON_SANITIZE=ON
else
    "$root/scripts/build.sh"
fi
cd "${BUILD_DIR:-$root/build}"
# Most tests wait on peers and timers more than they compute: two per core
# keep the cores busy (the suite is proven with four per core).
ctest --output-on-failure --parallel "$(($(nproc) * 2))" --timeout 600
