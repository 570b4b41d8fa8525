#!/usr/bin/env bash
# Runs one test program with its own HOME, XDG folders and TMPDIR, headless,
# so that no test touches a real settings store or log folder.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vapomon-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime" "$sandbox/tmp"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen
# Discovery requests go to a loopback port where nothing listens: no test broadcasts.
export VAPOMON_SICP_DESTINATION=127.0.0.1:9
# Nor does any test probe the machine's serial ports.
export VAPOMON_SERIAL_PORTS=
# A test that puts files beside its program (a stand-in helper program) runs
# from a copy in the sandbox: parallel runs of one build share no such file.
if [ "${1:-}" = "--own-folder" ]; then
    mkdir "$sandbox/program"
    cp "$2" "$sandbox/program/"
    set -- "$sandbox/program/$(basename "$2")" "${@:3}"
fi
"$@"
