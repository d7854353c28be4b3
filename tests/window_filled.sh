#!/usr/bin/env bash
# window_filled.sh -- the real kestrow-linux's window filled at any size under Xvfb: the frame as
# large as fits, bars on one axis only, against the frame scaled by ImageMagick here
# Usage: window_filled.sh <kestrow-linux> <source dir> <screenshot dir> CASE
#   screen WIDTHxHEIGHT  Openbox on a screen of that size: fullscreen (F11) filled, back to
#                        1 x, then maximised filled at whatever size Openbox gives it
#   resize               no window manager: resized to sizes whose bars are at the sides, above
#                        and below, and to the frame's own, pixel for pixel
#   integer              --integer, resized: the largest whole factor, pixel for pixel
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/support/window_lib.sh"

game=$(realpath "$1")
source_dir=$(realpath "$2")
# Each screen size has its own screenshots.
case_name=$4${5:+-$5}
splash=$source_dir/images/other/splash.png

require_tools Xvfb xdotool xwininfo xprop import convert compare identify python3
fresh_shots "$3"

# placement WIDTH HEIGHT -- sets px, py, pw and ph: the largest rectangle of the frame's aspect
# (4:3) in a window of that size, centred, its sides rounded down.
placement()
{
    if [ $(($1 * 480)) -le $(($2 * 640)) ]; then
        pw=$1 ph=$(($1 * 480 / 640))
    else
        pw=$(($2 * 640 / 480)) ph=$2
    fi
    px=$((($1 - pw) / 2)) py=$((($2 - ph) / 2))
}

# The bars and the picture's edges, checked on a capture. brightest and darkest print the highest
# and lowest of any pixel's brightest channel in a part of the shot.
brightest() { convert "$1" -crop "$2" +repage -format '%[max]' info:; }
darkest() { convert "$1" -crop "$2" +repage -fx 'max(r,max(g,b))' -format '%[min]' info:; }

# filled_wrong SHOT WIDTH HEIGHT EXPECTED -- what is wrong with a shot of the window filled at that
# size, or nothing: its size, any bar pixel not black, a black pixel on the picture's edge (the
# title's edges have none, so the picture starts and ends exactly there), and the picture against
# EXPECTED, the frame scaled by ImageMagick to the nearest pixels.
filled_wrong()
{
    local shot=$1 size bars=() part lit rmse off
    size=$(identify -format '%wx%h' "$shot")
    [ "$size" = "$2x$3" ] || { echo "the window is $size"; return; }
    placement "$2" "$3"
    [ "$px" -gt 0 ] && bars+=("${px}x$3+0+0" "$(($2 - px - pw))x$3+$((px + pw))+0")
    [ "$py" -gt 0 ] && bars+=("$2x${py}+0+0" "$2x$(($3 - py - ph))+0+$((py + ph))")
    for part in "${bars[@]}"; do
        lit=$(brightest "$shot" "$part")
        [ "$lit" = 0 ] || { echo "the bar $part is not black"; return; }
    done
    for part in "1x$ph+$px+$py" "1x$ph+$((px + pw - 1))+$py" "${pw}x1+$px+$py" \
        "${pw}x1+$px+$((py + ph - 1))"; do
        lit=$(darkest "$shot" "$part")
        [ "$lit" != 0 ] || { echo "black on the picture's edge $part"; return; }
    done
    convert "$shot" -crop "${pw}x$ph+$px+$py" +repage "$scratch/picture.png"
    # RMSE as a share of full scale; pixels off by more than 5 % in any channel.
    rmse=$(compare -metric RMSE "$scratch/picture.png" "$4" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    off=$(compare -metric AE -fuzz 5% "$scratch/picture.png" "$4" null: 2>&1) || true
    awk -v r="$rmse" -v o="$off" -v n=$((pw * ph)) \
        'BEGIN { exit !(r ~ /^[0-9.e-]+$/ && o ~ /^[0-9]+$/ && r <= 0.01 && o <= n / 1000) }' ||
        echo "the picture differs from ImageMagick's: RMSE $rmse, $off pixels off by over 5 %"
}

# expect_filled NAME WIDTH HEIGHT -- captures until the window shows the title filled at that size.
expect_filled()
{
    local shot=$shots/$1.png expected=$scratch/expected-$2x$3.png wrong="no capture"
    placement "$2" "$3"
    convert "$splash" -filter point -resize "${pw}x$ph!" "$expected" || fail "cannot scale the title"
    local deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if capture_window "$window" "$shot" 2>/dev/null; then
            wrong=$(filled_wrong "$shot" "$2" "$3" "$expected")
            [ -z "$wrong" ] && return
        fi
        sleep 0.1
    done
    fail "the window at $2 x $3 is not filled with the title: $wrong (see $shot)"
}

# expect_exact NAME WIDTH HEIGHT FACTOR X Y -- captures until the window shows the title at that
# whole factor at (X, Y) on black, pixel for pixel.
expect_exact()
{
    local expected=$scratch/exact-$2x$3.png
    convert -size "$2x$3" xc:black \( "$splash" -scale "$((100 * $4))%" \) -geometry "+$5+$6" \
        -composite "$expected" || fail "cannot compose the expected window"
    expect_window_picture "$window" "$expected" "$shots/$1.png" 30
}

run_game_here() { run_game "$source_dir" "$game" "$@"; wait_for_window "Brattle application" 10; }

# resize_to WIDTH HEIGHT -- the window moved to the corner and resized, as a player drags it.
resize_to() { xdotool windowmove "$window" 0 0 windowsize "$window" "$1" "$2"; }

quit()
{
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 30 "Q"
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
}

case "$4" in
screen)
    require_tools openbox
    size=$5 width=${5%x*} height=${5#*x}
    start_xvfb "$size"
    start_window_manager
    run_game_here
    expect_window_picture "$window" "$splash" "$shots/title.png" 30
    key F11
    expect_geometry "$width" "$height" 30
    expect_filled "fullscreen-$size" "$width" "$height"
    key F11
    expect_geometry 640 480 30
    expect_window_picture "$window" "$splash" "$shots/windowed.png" 30
    python3 "$source_dir/tests/support/e2e_screen.py" maximize "$window" ||
        fail "could not ask Openbox to maximise the window"
    for _ in $(seq 300); do
        [[ "$(geometry)" == *"WIDTH=640 HEIGHT=480 "* ]] || break
        sleep 0.1
    done
    sleep 0.5  # Openbox may settle the size in more than one step
    read -r maximized_width maximized_height < <(xdotool getwindowgeometry --shell "$window" |
        sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd ' ')
    [ "$maximized_width" -gt 640 ] || fail "Openbox did not maximise the window: $(geometry)"
    expect_filled "maximized-$size" "$maximized_width" "$maximized_height"
    quit
    ;;
resize)
    start_xvfb 2048x1536
    run_game_here
    expect_window_picture "$window" "$splash" "$shots/title.png" 30
    # Bars above and below, at the sides, and none; then the frame's own size again.
    for size in 1000x900 1366x768 1600x1200 1280x800; do
        resize_to "${size%x*}" "${size#*x}"
        expect_filled "resized-$size" "${size%x*}" "${size#*x}"
    done
    resize_to 640 480
    expect_window_picture "$window" "$splash" "$shots/resized-640x480.png" 30
    quit
    ;;
integer)
    start_xvfb 2048x1536
    run_game_here --integer --scale 2
    expect_exact start-2x 1280 960 2 0 0
    resize_to 1366 768
    expect_exact 1366x768 1366 768 1 363 144
    resize_to 1340 1000
    expect_exact 1340x1000 1340 1000 2 30 20
    resize_to 1920 1440
    expect_exact 1920x1440 1920 1440 3 0 0
    quit
    ;;
*)
    fail "unknown case; expected screen WIDTHxHEIGHT, resize or integer"
    ;;
esac
echo "ok ($case_name)"
