#!/usr/bin/env bash
# peak_memory.sh -- the game's peak resident memory (VmHWM) on its title screen at window factors
# Usage: bench/peak_memory.sh <kestrow-linux> [FACTOR...]   (default 1 and 3; run from the folder
# that holds images/). Each factor starts the game with --scale FACTOR on an Xvfb with room for it
# and reads the memory once the window has shown the title picture at that factor for a second.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb_lib.sh"

game=$(realpath "$1")
shift
factors=("$@")
[ "${#factors[@]}" -gt 0 ] || factors=(1 3)
require_tools Xvfb xdotool import convert compare
start_xvfb 2048x1536
for factor in "${factors[@]}"; do
    convert images/other/splash.png -scale "$((100 * factor))%" "$scratch/title.png"
    run_game . "$game" --scale "$factor"
    wait_for_window "Brattle application" 10
    expect_window_picture "$window" "$scratch/title.png" "$scratch/shot.png" 10
    # The game starts its gamepad support at its first pump on the title screen, just after the
    # title shows: the figure is taken once the title has been waiting a while.
    sleep 1
    echo "factor $factor: $(grep VmHWM "/proc/$game_pid/status" | tr -s ' \t' ' ')"
    kill "$game_pid"
    wait "$game_pid" || true
    game_pid=""
done
