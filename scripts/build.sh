#!/usr/bin/env bash
# Configures and builds the suite into build/ (or $BUILD_DIR). Extra arguments
# go to CMake's configure step, e.g. -DVAPOMON_SANITIZE=ON; $BUILD_TARGET
# builds one target (and what it needs) instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} "$@" >/dev/null
fi
# Two more jobs than cores, as Ninja chooses: a core waiting on a link or on
# moc gets a compile meanwhile.
cmake --build "$build" --parallel "$(($(nproc) + 2))" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
