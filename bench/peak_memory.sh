#!/usr/bin/env bash
# peak_memory.sh -- the game's peak resident memory (VmHWM) on its title screen at window factors
# and filled window sizes
# Usage: bench/peak_memory.sh <kestrow-linux> [FACTOR | WIDTHxHEIGHT...]   (default 1 and 3; run
# from the folder that holds images/). A factor starts the game with --scale FACTOR; a size starts
# it at 1 x and resizes its window to that size, as a player does, where the title fills it. Each
# runs on an Xvfb with room for it, and the memory is read once the window has shown the title so
# for a second.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb_lib.sh"

game=$(realpath "$1")
shift
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1 3)
require_tools Xvfb xdotool import convert compare
start_xvfb 2048x1536
for size in "${sizes[@]}"; do
    if [[ "$size" == *x* ]]; then
        width=${size%x*} height=${size#*x}
        # The title as high or as wide as the window, centred, the nearest pixels.
        if [ $((width * 480)) -le $((height * 640)) ]; then
            pw=$width ph=$((width * 480 / 640))
        else
            pw=$((height * 640 / 480)) ph=$height
        fi
        convert -size "$size" xc:black \( images/other/splash.png -filter point \
            -resize "${pw}x$ph!" \) -geometry "+$(((width - pw) / 2))+$(((height - ph) / 2))" \
            -composite "$scratch/title.png"
        run_game . "$game"
        wait_for_window "Brattle application" 10
        expect_window_picture "$window" images/other/splash.png "$scratch/shot.png" 10
        xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
    else
        convert images/other/splash.png -scale "$((100 * size))%" "$scratch/title.png"
        run_game . "$game" --scale "$size"
        wait_for_window "Brattle application" 10
    fi
    expect_window_picture "$window" "$scratch/title.png" "$scratch/shot.png" 10
    # The game starts its gamepad support at its first pump on the title screen, just after the
    # title shows: the figure is taken once the title has been waiting a while.
    sleep 1
    label="factor $size"
    [[ "$size" == *x* ]] && label="filled $size"
    echo "$label: $(grep VmHWM "/proc/$game_pid/status" | tr -s ' \t' ' ')"
    kill "$game_pid"
    wait "$game_pid" || true
    game_pid=""
done
