#!/usr/bin/env bash
# Sets up the machine, builds the suite and runs every test through CTest.
# With --sanitize it builds only the tests labelled sanitize (data files,
# legacy documents, simulators) under AddressSanitizer and UBSan, in
# build-sanitize/, and runs those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
tests=()
if [ "${1:-}" = "--sanitize" ]; then
    export BUILD_DIR=$root/build-sanitize BUILD_TYPE=Debug BUILD_TARGET=sanitize_tests
    "$root/scripts/build.sh" -DVAPOMON_SANITIZE=ON
    tests=(--label-regex '^sanitize$')
else
    "$root/scripts/build.sh"
fi
cd "${BUILD_DIR:-$root/build}"
# Most tests wait on peers and timers more than they compute: two per core
# keep the cores busy (the suite is proven with four per core).
ctest --output-on-failure --parallel "$(($(nproc) * 2))" --timeout 600 "${tests[@]}"
