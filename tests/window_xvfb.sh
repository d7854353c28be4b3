#!/usr/bin/env bash
# window_xvfb.sh -- the real kestrow-linux's window under Xvfb: resized, and fullscreen and back
# Usage: window_xvfb.sh <kestrow-linux> <source dir> <screenshot dir> resize|fullscreen|expose|
#                       destroyed
#   resize      no window manager: the window resized to 1280 x 960 shows the game at 2 x
#   fullscreen  Openbox on a 1920 x 1080 screen, --integer: Alt+Enter and F11 to fullscreen and
#               back, P and Escape after each, closing the window in fullscreen
#   expose      --integer, another window over a corner and away again: the picture and bars shown
#               again
#   destroyed   another program destroys the window, at the title at 1 x and in play at 2 x: the
#               game ends on its own error line
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/support/window_lib.sh"

game=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$4
images=$source_dir/images

require_tools Xvfb xdotool xwininfo xprop import convert compare python3
fresh_shots "$3"

# scaled PICTURE FACTOR -- the picture as the window shows it at that factor, into $scratch.
scaled()
{
    local out
    out=$scratch/$(basename "$1" .png)-$2x.png
    convert "$1" -scale "$((100 * $2))%" "$out" || fail "cannot scale $1"
    echo "$out"
}

# on_black PICTURE WIDTH HEIGHT X Y -- the picture at (X, Y) on a black window of that size.
on_black()
{
    local out=$scratch/expected-$2x$3.png
    convert -size "$2x$3" xc:black "$1" -geometry "+$4+$5" -composite "$out" ||
        fail "cannot compose the expected window"
    echo "$out"
}

# expect_window NAME PICTURE SECONDS -- captures until the whole window shows PICTURE.
expect_window()
{
    expect_window_picture "$window" "$2" "$shots/$1.png" "$3"
}

# expect_part NAME PICTURE X Y SECONDS -- captures until the window shows PICTURE at (X, Y).
expect_part()
{
    local shot=$shots/$1.png size differing=""
    size=$(identify -format '%wx%h' "$2")
    for _ in $(seq $(($5 * 10))); do
        if capture_window "$window" "$shot" 2>/dev/null; then
            differing=$(convert "$shot" -crop "$size+$3+$4" +repage png:- |
                        compare -metric AE - "$2" null: 2>&1) || true
            [ "$differing" = 0 ] && return
        fi
        sleep 0.1
    done
    fail "no $(basename "$2") at ($3, $4) in the window ($differing pixels differ; see $shot)"
}

# viewable_within SECONDS -- whether the window is shown (mapped, with its parents) within that time.
viewable_within()
{
    for _ in $(seq $(($1 * 10))); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && return
        sleep 0.1
    done
    return 1
}

splash=$images/other/splash.png
level=$images/other/level.png
run_game_here() { run_game "$source_dir" "$game" "$@"; wait_for_window "Brattle application" 10; }

# expect_own_error_after_destroy WHEN -- destroys the window as another program may: the game
# ends with its own error line, shown in its message box too (its output is not a terminal).
expect_own_error_after_destroy()
{
    xdotool windowclose "$window"
    wait_for_box 20
    [ -n "$box" ] || ! kill -0 "$game_pid" 2>/dev/null ||
        fail "no message box within 20 s of destroying the window $1, and the game still runs"
    [ -n "$box" ] || fail "the window destroyed $1 ended the game without its message box"
    xdotool key --window "$box" Return 2>/dev/null || true
    wait_game 30 "Return in its message box (the box did not close)"
    [ "$status" -eq 255 ] ||
        fail "the window destroyed $1 ended the game with status $status, not 255"
    grep -q "^Exception caught: The game's window is gone: another program destroyed it$" \
        "$scratch/out.txt" || fail "no line saying the window is gone, $1"
    ! grep -q 'X Error' "$scratch/out.txt" || fail "Xlib's own report of the error, $1"
}

case "$case_name" in
resize)
    require_tools identify
    start_xvfb 2048x1536
    run_game_here
    expect_window title "$splash" 30
    xdotool windowsize "$window" 1280 960
    expect_window title-2x "$(scaled "$splash" 2)" 30
    xdotool key --window "$window" p 2>/dev/null || true
    expect_part level-2x "$(scaled "$level" 2)" 0 0 30
    xdotool key --window "$window" Escape 2>/dev/null || true
    expect_window title-again-2x "$(scaled "$splash" 2)" 30
    # Larger, then back to the frame's own size: the window's pictures are made anew each time.
    # Moved first, so that all of it is on the screen.
    xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1440
    expect_window title-3x "$(scaled "$splash" 3)" 30
    xdotool windowsize "$window" 640 480
    expect_window title-1x "$splash" 30
    # xdotool may complain that the window is gone before it sends the key's release.
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 30 "Q"
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
fullscreen)
    require_tools openbox identify
    start_xvfb 1920x1080
    start_window_manager
    # Whole factors: 2 x in the middle of the screen, pixel for pixel.
    run_game_here --integer
    # Beside a busy full suite the new window was at times placed by Openbox and then left
    # unmapped on the root, the game running on; the likeliest cause, a window mapped while
    # Openbox still started, is waited out above. Should it come again, that start is told with
    # the window's state and made once more, Openbox and the game anew; a second such start fails
    # as any window that shows nothing does.
    if ! viewable_within 15; then
        echo "the window is not shown ($(window_state "$window")); Openbox and the game started" \
            "once more"
        kill -KILL "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
        game_pid=""
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
        start_window_manager
        run_game_here --integer
    fi
    expect_window title "$splash" 30
    windowed=$(geometry)
    title_full=$(on_black "$(scaled "$splash" 2)" 1920 1080 320 60)
    key alt+Return
    expect_geometry 1920 1080 30
    expect_window title-fullscreen "$title_full" 30
    key p
    expect_part level-fullscreen "$(scaled "$level" 2)" 320 60 30
    # Escape ends the game; so would a loss, as the tank is left alone.
    key Escape
    expect_window title-fullscreen-again "$title_full" 30
    key F11
    expect_geometry 640 480 30
    [ "$(geometry)" = "$windowed" ] ||
        fail "back from fullscreen the window is at $(geometry), not at $windowed"
    expect_window title-windowed "$splash" 30
    key p
    expect_part level-windowed "$level" 0 0 30
    key Escape
    expect_window title-windowed-again "$splash" 30
    key alt+Return
    expect_geometry 1920 1080 30
    expect_window title-fullscreen-last "$title_full" 30
    close_window "$window"
    wait_game 30 "closing the window"
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
    ;;
expose)
    require_tools xmessage
    start_xvfb 1400x1000
    run_game_here --integer
    expect_window title "$splash" 30
    # Wider than twice the frame: black bars at the sides and above and below the picture.
    xdotool windowmove "$window" 0 0 windowsize "$window" 1340 1000
    title_bars=$(on_black "$(scaled "$splash" 2)" 1340 1000 30 20)
    expect_window title-bars "$title_bars" 30
    # Another window over a corner and away again: the X server leaves its pixels behind until
    # the game shows that part of its window again, bars included.
    xmessage -geometry 300x300+0+0 "over the game" &
    cover=$!
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^xmessage$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --onlyvisible --name '^xmessage$' >/dev/null 2>&1 ||
        fail "xmessage did not show its window"
    kill "$cover"
    wait "$cover" 2>/dev/null || true
    expect_window title-bars-exposed "$title_bars" 30
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 30 "Q"
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
destroyed)
    start_xvfb 1400x1000
    run_game_here
    expect_window title "$splash" 30
    expect_own_error_after_destroy "at the title"
    # At 2 x the frames go through the pictures shared with the X server, whose copies onto a
    # window that has gone never complete.
    run_game_here --scale 2
    expect_window title-2x "$(scaled "$splash" 2)" 30
    xdotool key --window "$window" p
    expect_part level-2x "$(scaled "$level" 2)" 0 0 30
    expect_own_error_after_destroy "in play"
    ;;
*)
    fail "unknown case; expected resize, fullscreen, expose or destroyed"
    ;;
esac
echo "ok ($case_name)"
