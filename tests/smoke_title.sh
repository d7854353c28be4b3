#!/usr/bin/env bash
# smoke_title.sh -- the real kestrow-linux under Xvfb: title and Q, a missing picture, closing,
# the manual's viewer, and no display at all
# Usage: smoke_title.sh <kestrow-linux> <source dir> title|missing-picture|no-box-fonts|
#                       close-window|close-in-play|manual-viewer|no-viewer|no-display|
#                       dead-display
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

game=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
shots=$(dirname "$game")/smoke-shots

require_tools Xvfb xdotool xwininfo import compare convert identify xprop python3 env

find_window()
{
    wait_for_window "Brattle application" 10
}

expect_title()
{
    mkdir -p "$shots"
    expect_window_picture "$window" "$source_dir/images/other/splash.png" "$shots/$case_name.png" 5
}

# expect_play_shown SECONDS -- captures until the window shows something other than the title.
expect_play_shown()
{
    local shot="$shots/$case_name-play.png"
    for _ in $(seq $(($1 * 10))); do
        if ! window_matches_picture "$window" "$source_dir/images/other/splash.png" "$shot" &&
            [[ "$differing" =~ ^[0-9]+$ ]]; then
            return
        fi
        sleep 0.1
    done
    fail "the window still shows the title $1 s after P (compare: $differing; see $shot)"
}

# expect_desktop_identity -- the window carries the menu entry's class and the game's own icon.
expect_desktop_identity()
{
    local class
    class=$(sed -n 's/^StartupWMClass=//p' "$source_dir/packaging/io.kestrow.Kestrow.desktop")
    [ -n "$class" ] || fail "the desktop entry has no StartupWMClass"
    xprop -id "$window" WM_CLASS | grep -qF "= \"$class\", \"$class\"" ||
        fail "the window's class is not $class: $(xprop -id "$window" WM_CLASS)"
    # _NET_WM_ICON: width, height, then every pixel as ARGB.
    local icon="$source_dir/packaging/icons/kestrow-64.png"
    xprop -id "$window" -notype 32c _NET_WM_ICON >"$scratch/icon.txt"
    convert "$icon" -depth 8 "rgba:$scratch/icon.rgba"
    python3 - "$(identify -format '%w %h' "$icon")" "$scratch/icon.rgba" "$scratch/icon.txt" \
        <<'END' ||
import sys
rgba = open(sys.argv[2], "rb").read()
want = [int(v) for v in sys.argv[1].split()]
want += [rgba[i + 3] << 24 | int.from_bytes(rgba[i:i + 3], "big") for i in range(0, len(rgba), 4)]
text = open(sys.argv[3]).read()
got = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()] if "=" in text else []
sys.exit(got != want)
END
        fail "the window's icon is not $icon: $(head -c 200 "$scratch/icon.txt")"
}

# expect_play_after_manual -- C hands the manual over; P must then start a game at once.
expect_play_after_manual()
{
    find_window
    expect_title
    xdotool key --window "$window" c
    [ -z "${viewer_started:-}" ] || {
        for _ in $(seq 100); do
            [ -s "$viewer_started" ] && break
            sleep 0.1
        done
        [ -s "$viewer_started" ] || fail "C did not start xdg-open with man.html within 10 s"
    }
    xdotool key --window "$window" p
    for _ in $(seq 100); do
        window_matches_picture "$window" "$source_dir/images/other/splash.png" \
            "$shots/$case_name.png" || break
        sleep 0.1
    done
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -gt 16 ] ||
        fail "P after C did not start a game within 10 s (compare: $differing)"
    close_window "$window"
    wait_game 10
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
}

# expect_no_display -- the game, started where no window system answers, must say so and end.
# expect_no_display [FOLDER] -- the game, started from FOLDER (the source folder unless given),
# ends at once with the display's error line and the line after it, and nothing else: no box is
# tried, and no Wayland is looked for (without XDG_RUNTIME_DIR, libwayland would complain).
expect_no_display()
{
    run_game "${1:-$source_dir}" env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
        "$game"
    wait_game 30
    [ "$status" -eq 255 ] || fail "with no display the game ended with status $status, not 255"
    grep -q '^Exception caught: Cannot open the display: ' "$scratch/out.txt" ||
        fail "no line \"Exception caught: Cannot open the display: \""
    [ "$(wc -l <"$scratch/out.txt")" -eq 2 ] &&
        [ "$(sed -n 2p "$scratch/out.txt")" = "Kestrow has stopped; see the line above." ] ||
        fail "the output is not the error line and \"Kestrow has stopped; see the line above.\""
}

# The game's data in the scratch folder, with one picture missing: images/other/win.png.
copy_data_without_win()
{
    cp -r "$source_dir/images" "$source_dir/man.html" "$scratch/"
    rm "$scratch/images/other/win.png"
}

case "$case_name" in
no-display|dead-display) ;;
# An X server with none of the fonts SDL's own box asks for.
no-box-fonts) start_xvfb 1024x768 -fp built-ins ;;
*) start_xvfb ;;
esac

case "$case_name" in
no-display)
    unset DISPLAY
    # With a picture missing too: the display is asked for before the pictures, and named.
    copy_data_without_win
    expect_no_display "$scratch"
    ! grep -q 'win\.png' "$scratch/out.txt" ||
        fail "the missing picture was named, not the display: $(cat "$scratch/out.txt")"
    ;;
dead-display)
    # A display number no X server listens on.
    for number in $(seq 200 299); do
        [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
    done
    export DISPLAY=":$number"
    expect_no_display
    grep -qF "\":$number\"" "$scratch/out.txt" || fail "the error line does not name :$number"
    ;;
title)
    run_game "$source_dir" "$game"
    find_window
    expect_title
    expect_desktop_identity
    # xdotool may complain that the window is gone before it sends the key's release.
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 5
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
missing-picture|no-box-fonts)
    copy_data_without_win
    game_errors="$scratch/err.txt"
    run_game "$scratch" "$game"
    # With its output going to a file rather than a terminal, the game also shows it in a box.
    wait_for_box 10
    if [ "$case_name" = no-box-fonts ]; then
        [ -z "$box" ] || fail "a message box appeared on an X server without its fonts"
        wait_game 10
        grep -q '^Kestrow could not show its message box: ' "$game_errors" ||
            fail "no line on standard error saying why no box appeared"
    else
        [ -n "$box" ] || ! kill -0 "$game_pid" 2>/dev/null ||
            fail "no message box titled Kestrow appeared within 10 s, and the game still runs"
        [ -n "$box" ] ||
            fail "the game ended without a message box"
        # The box fits the screen: its text is broken into lines.
        box_width=$(xwininfo -id "$box" | awk '/^ +Width:/ { print $2 }')
        [ "$box_width" -le 1024 ] ||
            fail "the message box is $box_width pixels wide, wider than the 1024-pixel screen"
        xdotool key --window "$box" Return 2>/dev/null || true
        wait_game 10 "Return in its message box (the box did not close)"
    fi
    [ "$status" -eq 255 ] || fail "a missing picture ended the game with status $status, not 255"
    grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" ||
        fail "no line \"Exception caught: \" naming images/other/win.png"
    ;;
manual-viewer)
    # An xdg-open that, like one without a desktop, waits until its viewer is closed. It notes
    # the variables the game steers SDL's start with: the viewer must not see them.
    mkdir "$scratch/bin"
    viewer_started="$scratch/viewer.pid"
    cat >"$scratch/bin/xdg-open" <<END
#!/bin/sh
echo "XCOMPOSEFILE=\${XCOMPOSEFILE-unset} SDL_VIDEO_X11_WMCLASS=\${SDL_VIDEO_X11_WMCLASS-unset}" \
    >"$scratch/viewer.env"
[ "\$1" = man.html ] && [ -f man.html ] && echo \$\$ >"$viewer_started"
exec sleep 300
END
    chmod +x "$scratch/bin/xdg-open"
    stop_viewer()
    {
        if [ -s "$viewer_started" ]; then kill "$(cat "$viewer_started")" 2>/dev/null; fi
    }
    on_cleanup+=(stop_viewer)
    run_game "$source_dir" env -u XCOMPOSEFILE -u SDL_VIDEO_X11_WMCLASS PATH="$scratch/bin:$PATH" \
        "$game"
    expect_play_after_manual
    kill -0 "$(cat "$viewer_started")" 2>/dev/null || fail "the viewer ended with the game"
    seen=$(cat "$scratch/viewer.env")
    [ "$seen" = "XCOMPOSEFILE=unset SDL_VIDEO_X11_WMCLASS=unset" ] ||
        fail "the viewer's environment differs from the player's: $seen"
    ;;
no-viewer)
    # Nothing on PATH but the commands that detach the viewer and start it: no xdg-open.
    mkdir "$scratch/bin"
    ln -s "$(command -v setsid)" "$scratch/bin/setsid"
    ln -s "$(command -v sh)" "$scratch/bin/sh"
    run_game "$source_dir" env PATH="$scratch/bin" "$game"
    expect_play_after_manual
    # The player is told where the manual is, in a line of the game's own. It comes from the
    # detached command, which may still be at work.
    line="Kestrow could not start a viewer for its manual: open $source_dir/man.html by hand"
    for _ in $(seq 100); do
        grep -qxF "$line" "$scratch/out.txt" && break
        sleep 0.1
    done
    grep -qxF "$line" "$scratch/out.txt" || fail "no line \"$line\""
    ! grep -vxF "$line" "$scratch/out.txt" | grep -q . ||
        fail "other lines than the manual's: $(grep -vxF "$line" "$scratch/out.txt")"
    ;;
close-window|close-in-play)
    run_game "$source_dir" "$game"
    find_window
    expect_title
    if [ "$case_name" = close-in-play ]; then
        xdotool key --window "$window" p 2>/dev/null || true
        expect_play_shown 10
    fi
    close_window "$window"
    wait_game 20
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
    ;;
*)
    fail "unknown case; expected title, missing-picture, no-box-fonts, close-window," \
        "close-in-play, manual-viewer, no-viewer, no-display or dead-display"
    ;;
esac
echo "ok ($case_name)"
