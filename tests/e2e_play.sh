#!/usr/bin/env bash
# e2e_play.sh -- plays the real kestrow-linux under Xvfb with xdotool, checks what its window shows
# Usage: e2e_play.sh <kestrow-linux> <source dir> <screenshot dir> play|escape-press
#   play         title, level 7 left with Escape, level 1: arrows tapped and held, Space held, Z
#                and X timed, Escape, then P with Escape held
#   escape-press an ordinary press of Escape in play, about 150 ms, ends the program with 0
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

game=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$4
shot_number=0
export KESTROW_IMAGES="$source_dir/images"

require_tools Xvfb xdotool import compare identify convert
use_screen_reader
fresh_shots "$3"

start_game()
{
    run_game "$source_dir" "$game"
    wait_for_window "Brattle application" 10
}

# Captures the window into the next numbered file named after $1; the file's path is in shot.
capture()
{
    shot_number=$((shot_number + 1))
    shot=$(printf '%s/%02d-%s.png' "$shots" "$shot_number" "$1")
    capture_window "$window" "$shot" 2>/dev/null
}

# Whether the last capture shows the title picture.
shows_title()
{
    shot_matches_picture "$shot" "$source_dir/images/other/splash.png"
}

# Captures until the window shows the title picture, for up to $1 seconds.
expect_title()
{
    local tries=$(($1 * 10))
    for _ in $(seq "$tries"); do
        capture title && shows_title && return
        sleep 0.1
    done
    fail "the window does not show images/other/splash.png after $1 s (see $shot)"
}

# An opaque picture compared as a crop of the last capture: the level indicator.
expect_crop()
{
    local picture=$1 x=$2 y=$3 size differing
    size=$(identify -format '%wx%h' "$source_dir/images/$picture")
    differing=$(convert "$shot" -crop "$size+$x+$y" +repage png:- |
                compare -metric AE - "$source_dir/images/$picture" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "no $picture at ($x, $y): $differing pixels differ (see $shot)"
}

# A sprite over the terrain: its opaque pixels must be in the last capture at that pixel.
sprite_at()
{
    $screen match "$shot" "$1" "$2" "$3"
}

# A short press, latched by the game until the end of the turn that reads it: one turn's worth.
# A key may end the program before xdotool is done with the window: what the game shows or how it
# ended tells whether the key worked, not xdotool's complaint.
tap()
{
    xdotool key --delay 0 --window "$window" "$1" 2>/dev/null || true
}

hold() { xdotool keydown --window "$window" "$1" 2>/dev/null || true; }
release() { xdotool keyup --window "$window" "$1" 2>/dev/null || true; }

declare -A picture_of=([Up]=tankup [Left]=tankleft [Down]=tankdown [Right]=tankright)
declare -A dx=([Up]=0 [Left]=-1 [Down]=0 [Right]=1)
declare -A dy=([Up]=-1 [Left]=0 [Down]=1 [Right]=0)

# P on the title screen: captures until the player's tank stands on its start cell facing right.
start_level()
{
    tap p
    for _ in $(seq 30); do
        capture "level-$1" && sprite_at tank/tankright.png 160 160 && break
        sleep 0.1
    done
    sprite_at tank/tankright.png 160 160 ||
        fail "no tank facing right on (5, 5) at level $1 (see $shot)"
    expect_crop other/level.png 0 0
    expect_crop "other/num$1.png" 64 0
    echo "level $1 starts with the tank facing right on (5, 5)"
}

# The first open neighbour of (5, 5), turning first; "blocked" when every way is shut.
open_way()
{
    local way terrain
    for way in Up Left Down Right; do
        terrain=$($screen ground "$shot" $((5 + dx[$way])) $((5 + dy[$way])))
        case "$terrain" in ground/ground2.png|covered) ;; *) echo "$way"; return ;; esac
    done
    echo blocked
}

# Leaves the way it went in arrow and the tank's cell in x and y.
check_arrow()
{
    local way
    way=$(open_way)
    if [ "$way" = blocked ]; then
        tap Up
        sleep 1
        capture turned-in-place || fail "cannot capture the window"
        sprite_at tank/tankup.png 160 160 || fail "Up did not turn the boxed-in tank (see $shot)"
        echo "Up turned the boxed-in tank"
        arrow=Up x=5 y=5
        return
    fi
    x=$((5 + dx[$way])) y=$((5 + dy[$way]))
    tap "$way"
    sleep 1
    capture "moved-$way" || fail "cannot capture the window"
    sprite_at "tank/${picture_of[$way]}.png" $((x * 32)) $((y * 32)) ||
        fail "one turn of $way did not put the tank facing that way on ($x, $y) (see $shot)"
    [ "$($screen ground "$shot" 5 5)" != covered ] ||
        fail "the tank's old cell (5, 5) is not bare (see $shot)"
    # Held, the arrow moves the tank on: it ends further along the same way, or stays where the
    # next cell is shut.
    hold "$way"
    sleep 1
    release "$way"
    sleep 1
    capture "held-$way" || fail "cannot capture the window"
    local place
    place=$($screen find "$shot" "tank/${picture_of[$way]}.png")
    [ -n "$place" ] || fail "no tank facing $way after holding $way (see $shot)"
    set -- $place
    local moved=$(((($1 - x) * dx[$way]) + (($2 - y) * dy[$way])))
    [ $(($1 - x)) -eq $((moved * dx[$way])) ] && [ $(($2 - y)) -eq $((moved * dy[$way])) ] &&
        [ "$moved" -ge 0 ] ||
        fail "holding $way moved the tank off its line to ($1, $2) (see $shot)"
    if [ "$moved" -eq 0 ]; then
        local ahead
        ahead=$($screen ground "$shot" $((x + dx[$way])) $((y + dy[$way])))
        [ "$ahead" = ground/ground2.png ] || [ "$ahead" = covered ] ||
            fail "holding $way left the tank on ($x, $y) with the way open (see $shot)"
    fi
    echo "$way turned the tank and moved it one cell; held, it went $moved cell(s) further"
    arrow=$way x=$1 y=$2
}

# Held Space fires every turn: the flash's first pictures show on the cell ahead of the tank,
# wherever the tank is by then (a shot that wins the level starts the next one).
check_flash()
{
    # A tank in the last cell before the border fires nothing that way: turn it round first.
    if [ $((x + dx[$arrow])) -lt 1 ] || [ $((x + dx[$arrow])) -gt 18 ] ||
       [ $((y + dy[$arrow])) -lt 1 ] || [ $((y + dy[$arrow])) -gt 13 ]; then
        declare -A back=([Up]=Down [Left]=Right [Down]=Up [Right]=Left)
        tap "${back[$arrow]}"
        sleep 1
    fi
    hold space
    for _ in $(seq 60); do
        capture flash || continue
        if $screen flash "$shot"; then
            release space
            echo "Space shows the firing flash ahead of the tank"
            return
        fi
    done
    release space
    fail "no firing flash ahead of the tank (see $shots)"
}

# Z and X change the pause after each of a turn's 16 frames and once more at its end: 17 pauses
# of 20 ms at the slowest pace, 10 ms five steps faster, 18 ms four steps slower again. The turns
# are timed by the X server's clock and compared with each other, so the machine's speed cancels
# out but for the turn's own work, which the shortest of a few turns keeps small. Not at full
# pace: a few hundred turns a second give the enemy tank time to win.
check_pace()
{
    local slow fast slower
    slow=$($screen pace "$window" x 10) || fail "no turns to time at the slowest pace"
    fast=$($screen pace "$window" z 5) || fail "no turns to time after 5 turns of Z"
    slower=$($screen pace "$window" x 4) || fail "no turns to time after 4 turns of X"
    echo "shortest turn: $slow ms at the slowest pace, $fast ms after 5 turns of Z," \
        "$slower ms after 4 of X"
    [ $((fast * 4)) -lt $((slow * 3)) ] ||
        fail "Z did not make turns shorter ($slow, then $fast ms)"
    [ $((slower * 3)) -gt $((fast * 4)) ] ||
        fail "X did not make turns longer ($fast, then $slower ms)"
}

start_xvfb
case "$case_name" in
play)
    start_game
    expect_title 5
    start_level 7
    # Level 7's smart enemy hunts the player: leave it at once.
    tap Escape
    expect_title 5
    # Every game after the first starts at level 1, with one enemy tank that wanders and fires at
    # random: it may end the game in the middle of the checks. Then play again.
    for attempt in 1 2 3 4 5; do
        (
            shot_number=$((attempt * 100))
            start_level 1
            check_pace
            check_arrow
            check_flash
        ) && break
        # A lost game shows its banner for up to 17 pauses of 600 ms before the title screen.
        for _ in $(seq 120); do
            capture "after-attempt-$attempt" && shows_title && break
            sleep 0.1
        done
        shows_title || fail "see the failure above"
        [ "$attempt" -lt 5 ] ||
            fail "five games running ended under the checks; see the failures above"
        echo "the game was lost under the checks; playing again"
    done
    # At this pace Escape's release arrives before the game ends, so the title screen does not
    # read it.
    tap Escape
    expect_title 5
    echo "Escape ended the game and the title screen came back"
    # The title screen reads Escape only at its test, after a game: P with Escape held.
    hold Escape
    tap p
    wait_game 20 "P with Escape held"
    [ "$status" -eq 0 ] || fail "Escape ended the program with status $status, not 0"
    ;;
escape-press)
    start_game
    expect_title 5
    # A game lost before the press, or a press that fell inside one turn on a busy machine (the
    # game reads Esc once and is back on the title screen: the README's short tap), ends the game
    # but not the program: play again. A press the game ignores, or a crash, fails at once.
    for level in 7 1 1 1 1; do
        start_level "$level"
        # At the starting pace a turn lasts some 110 ms, near the press's length on a busy
        # machine: two turns of Z bring it to some 40 ms, so the press outlasts one end of turn
        # and the second read of Escape that follows it a few ms later.
        for _ in 1 2; do tap z; sleep 0.2; done
        hold Escape
        sleep 0.15
        release Escape
        lost=""
        on_title=""
        for _ in $(seq 50); do
            kill -0 "$game_pid" 2>/dev/null || break
            capture after-escape || continue
            sprite_at other/lose.png 288 192 && lost=yes
            shows_title && { on_title=yes; break; }
        done
        kill -0 "$game_pid" 2>/dev/null || break
        [ -n "$on_title" ] ||
            fail "the game still plays 5 s after a 150 ms press of Escape (see $shot)"
        if [ -n "$lost" ]; then
            echo "the game was lost before Escape was pressed; playing again"
        else
            echo "the press fell inside one turn: the game ended, the title is back; playing again"
        fi
    done
    kill -0 "$game_pid" 2>/dev/null &&
        fail "five 150 ms presses of Escape each ended a game but never the program (see $shots)"
    wait_game 20 "a 150 ms press of Escape"
    [ "$status" -eq 0 ] ||
        fail "a 150 ms press of Escape ended the program with status $status, not 0"
    echo "a 150 ms press of Escape in play ended the game and the program, with status 0"
    ;;
*)
    fail "unknown case; expected play or escape-press"
    ;;
esac
echo "ok ($case_name)"
