#!/usr/bin/env bash
# Busy loops that load chosen cores, to try a test as it runs on a busy
# machine. Each loop is one shell spinning on one core; it is known and ended
# by its process id, so that nothing else on the machine is touched.
#
#   scripts/busy-loops.sh start N CORES        starts N loops on each core and prints their ids
#   scripts/busy-loops.sh stop PID...          ends loops started so
#   scripts/busy-loops.sh run N CORES COMMAND...
#       runs the command beside N loops on each core and ends the loops after
#       it, also when it fails or is interrupted; exits with its status
#
# CORES is a list as taskset takes it: "7", "6,7", "0-3" or "0-3,6".
set -u

usage() {
    sed -n '5,10s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

# The text every loop carries on its command line, so that stop ends a loop
# and never a process that took over a freed id.
marker=vapomon-busy-loop

# One core number a line.
cores_of() {
    local part from to core
    local IFS=,
    for part in $1; do
        if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
            from=${BASH_REMATCH[1]}
            to=${BASH_REMATCH[2]}
        elif [[ $part =~ ^[0-9]+$ ]]; then
            from=$part
            to=$part
        else
            echo "busy-loops: \"$1\" is not a core list" >&2
            return 1
        fi
        for ((core = from; core <= to; core++)); do
            echo "$core"
        done
    done
}

# Starts N loops on each core of CORES, each pinned to its core, and prints
# their ids one a line. With OWNER set, a loop ends by itself once that
# process has gone (it looks every few hundredths of a second of its core's time), so that no loop
# outlives a runner ended by SIGKILL.
start_loops() {
    local count=$1 list=$2 cores core i
    [[ $count =~ ^[0-9]+$ ]] || { echo "busy-loops: \"$count\" is not a count" >&2; return 1; }
    cores=$(cores_of "$list") || return 1
    local online
    online=$(nproc --all)
    for core in $cores; do
        if ((core >= online)); then
            echo "busy-loops: core $core is not on this machine ($online cores)" >&2
            return 1
        fi
    done
    local loop=': '"$marker"'; while :; do :; done'
    if [ -n "${OWNER:-}" ]; then
        # shellcheck disable=SC2016 # the loop's own shell expands $n
        loop=': '"$marker"'; n=0; while :; do n=$((n + 1)); if [ $n -ge 20000 ]; then n=0; kill -0 '"$OWNER"' 2>/dev/null || exit 0; fi; done'
    fi
    for core in $cores; do
        for ((i = 0; i < count; i++)); do
            taskset -c "$core" sh -c "$loop" </dev/null >/dev/null 2>&1 &
            echo $!
        done
    done
}

# Ends the loops of the given ids; an id that is no loop of this script (an
# ended one, or another process) is left alone.
stop_loops() {
    local pid
    for pid in "$@"; do
        [[ $pid =~ ^[0-9]+$ ]] || continue
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$marker"; then
            kill "$pid" 2>/dev/null
        fi
    done
    for pid in "$@"; do
        [[ $pid =~ ^[0-9]+$ ]] || continue
        # Reaped here when this shell started it; otherwise wait until it is gone.
        wait "$pid" 2>/dev/null
        while tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$marker"; do
            sleep 0.05
        done
    done
}

run_with_loops() {
    local count=$1 list=$2
    shift 2
    [ $# -gt 0 ] || usage
    local status
    OWNER=$$
    # Global: the EXIT trap reads it after this function has returned. One
    # id a word, unquoted.
    # shellcheck disable=SC2086
    loop_pids=$(start_loops "$count" "$list") || { stop_loops $loop_pids; return 2; }
    trap 'stop_loops $loop_pids' EXIT
    # The command in the background, so that a signal to this script is
    # handled at once: it ends the command, then the loops (EXIT).
    "$@" <&0 &
    local command=$!
    # A command started in the background ignores SIGINT: it is told SIGTERM.
    trap 'kill -TERM $command 2>/dev/null; wait $command; exit 130' INT
    trap 'kill -TERM $command 2>/dev/null; wait $command; exit 143' TERM
    trap 'kill -TERM $command 2>/dev/null; wait $command; exit 129' HUP
    wait "$command"
    status=$?
    return $status
}

[ $# -ge 1 ] || usage
action=$1
shift
case $action in
start)
    [ $# -eq 2 ] || usage
    start_loops "$1" "$2"
    ;;
stop)
    stop_loops "$@"
    ;;
run)
    [ $# -ge 3 ] || usage
    run_with_loops "$@"
    ;;
*)
    usage
    ;;
esac
