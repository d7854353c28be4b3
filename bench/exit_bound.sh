#!/usr/bin/env bash
# exit_bound.sh -- how long the game takes to end when its sound device does not answer: SIGTERM
# on the title screen to the process's end, RUNS times each, with SDL's disk audio driver writing
# into a file (a device that answers, the reference), into a FIFO nobody opens (the device's
# opening never returns) and into one whose reader read a little and stopped (its writes block).
# Prints each run, then the medians and what a stuck device adds to the reference's.
# Usage: exit_bound.sh KESTROW-LINUX SOURCE-DIR RUNS
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb_lib.sh"
game=$1
source_dir=$2
runs=$3
require_tools Xvfb xdotool python3
start_xvfb

reader_pid=""
stop_reader()
{
    if [ -n "$reader_pid" ]; then kill "$reader_pid" 2>/dev/null || true; fi
    reader_pid=""
}
on_cleanup+=(stop_reader)

# A reader that stops once the pipe is full, and says so.
start_stalled_reader()
{
    python3 "$(dirname "${BASH_SOURCE[0]}")/../tests/support/stalled_reader.py" "$1" \
        "$scratch/stalled" &
    reader_pid=$!
}

# wait_until TEST... -- polls the test for 30 s at most.
wait_until()
{
    for _ in $(seq 300); do
        "$@" && return
        sleep 0.1
    done
    fail "gave up waiting for: $*"
}

# One run: the game started on DEVICE, SIGTERM once the device is as the case wants it; prints
# the milliseconds from the signal to the process's end.
one_run()
{
    local device=$1 file=$scratch/device
    rm -f "$file" "$scratch/stalled"
    case "$device" in
    answering) : >"$file" ;;
    unread) mkfifo "$file" ;;
    stalled)
        mkfifo "$file"
        start_stalled_reader "$file"
        ;;
    esac
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$file run_game "$source_dir" "$game"
    wait_for_window "Brattle application" 30
    case "$device" in
    answering) wait_until test -s "$file" ;;
    stalled) wait_until test -e "$scratch/stalled" ;;
    esac
    local start end
    start=$(date +%s%N)
    kill -TERM "$game_pid"
    status=0
    wait "$game_pid" || status=$?
    end=$(date +%s%N)
    game_pid=""
    stop_reader
    [ "$status" -eq 0 ] || fail "the game ended with status $status on a device $device"
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times
# Interleaved, so that a change in the machine's load falls on every case alike.
for run in $(seq "$runs"); do
    for device in answering unread stalled; do
        ms=$(one_run "$device")
        echo "run $run, device $device: $ms ms"
        times[$device]+="$ms "
    done
done
for device in answering unread stalled; do
    m=$(echo "${times[$device]}" | tr ' ' '\n' | grep . | median)
    printf 'device %s: median %s ms from SIGTERM to the end\n' "$device" "$m"
    declare "median_$device=$m"
done
for device in unread stalled; do
    name="median_$device"
    awk -v s="${!name}" -v r="$median_answering" -v d="$device" 'BEGIN {
        printf "a device %s adds %d ms to the reference'"'"'s %d ms (%.1f x)\n", d, s - r, r, s / r }'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
