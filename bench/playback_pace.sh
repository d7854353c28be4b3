#!/usr/bin/env bash
# playback_pace.sh -- how near --play keeps to the pace of the game it plays: records a game under
# Xvfb with xdotool and plays it back, RUNS times, and prints each playback's time as a ratio to
# its recording's, measured in the same run, then their median
# Usage: playback_pace.sh KESTROW-LINUX KESTROW-REPLAY SOURCE-DIR RUNS
set -euo pipefail
game=$1
replay=$2
source_dir=$3
runs=$4
shots=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-pace.XXXXXX")
trap 'rm -rf "$shots"' EXIT
ratios=()
for run in $(seq "$runs"); do
    line=$(bash "$source_dir/tests/e2e_replay.sh" "$game" "$replay" "$source_dir" "$shots" pace |
        grep '^recorded in ')
    echo "run $run: $line"
    ratios+=("$(echo "$line" | sed 's/.*: \([0-9.]*\) of it$/\1/')")
done
printf '%s\n' "${ratios[@]}" | sort -n |
    awk '{ r[NR] = $1 } END { printf "playback time / recorded time, median of %d: %.3f\n", NR,
        NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
