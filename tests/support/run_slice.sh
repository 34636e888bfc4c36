#!/usr/bin/env bash
# Runs one slice of a QtTest program's cases: run_slice.sh <program> <k> <n> [options...] runs
# every n-th case from the k-th on (k from 1), where a case is a test function's data row (or the
# function, when it has no data). The long text tests are cut this way into several CTest entries
# that run side by side, so that no one of them nears its time limit on a busy machine; a case
# added to the program lands in a slice by itself.
set -euo pipefail
program=$1 slice=$2 slices=$3
shift 3
cases=()
# QtTest lists "<class> <function>" or "<class> <function> <data tag>", the tag possibly with spaces.
while read -r _ function tag; do
    [ -n "$function" ] || continue
    if [ -n "$tag" ]; then cases+=("$function:$tag"); else cases+=("$function"); fi
done < <("$program" -datatags)
picked=()
for i in "${!cases[@]}"; do
    if [ $((i % slices)) -eq $((slice - 1)) ]; then picked+=("${cases[$i]}"); fi
done
if [ ${#picked[@]} -eq 0 ]; then
    echo "Slice $slice of $slices of $(basename "$program") holds no test case." >&2
    exit 1
fi
exec "$program" "${picked[@]}" "$@"
