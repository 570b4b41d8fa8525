#!/usr/bin/env bash
# Checks that the CTest entries of a test program split into cases cover all
# of it: every test function, or every data row of it, is one of the listed
# cases. A function added to the program but not to its list would otherwise
# never run. Usage: check-cases.sh <program> <case>...
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
declare -A listed
for case in "$@"; do
    listed[$case]=1
done
# What the data functions log goes to standard error, apart from the list.
tags=$("$here/run-isolated.sh" "$program" -datatags 2>/dev/null) || {
    echo "check-cases.sh: $program -datatags failed" >&2
    exit 1
}
# Each line is "<class> <function>" or "<class> <function> <data tag>"; a
# tag may hold blanks.
missing=()
while IFS= read -r line; do
    [ -n "$line" ] || continue
    rest=${line#* }
    function=${rest%% *}
    tag=
    [ "$rest" != "$function" ] && tag=${rest#* }
    case "$function" in
        initTestCase | cleanupTestCase | init | cleanup) continue ;;
    esac
    if [ -n "${listed[$function]:-}" ] || { [ -n "$tag" ] && [ -n "${listed[$function:$tag]:-}" ]; }; then
        continue
    fi
    missing+=("${function}${tag:+:$tag}")
done <<<"$tags"
if [ ${#missing[@]} -gt 0 ]; then
    echo "These cases of $(basename "$program") run in no CTest entry; list them in its CASES:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "Every case of $(basename "$program") is among the $# cases its CTest entries run."
