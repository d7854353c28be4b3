# window_lib.sh -- shared by the scripts that drive the game's window under Xvfb and a window
# manager: its geometry, keys to the window with the focus, Openbox started and stopped
# Source it after xvfb_lib.sh: Openbox, once started, is stopped before Xvfb.
wm_pid=""

stop_window_manager()
{
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
}
on_cleanup+=(stop_window_manager)

geometry()
{
    xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '
}

# expect_geometry WIDTH HEIGHT SECONDS -- waits until the window has that size.
expect_geometry()
{
    for _ in $(seq $(($3 * 10))); do
        [[ "$(geometry)" == *"WIDTH=$1 HEIGHT=$2 "* ]] && return
        sleep 0.1
    done
    fail "the window is not $1 x $2 but $(geometry)"
}

# Keys as the player types them, to the window the window manager gave the focus.
key()
{
    xdotool windowactivate "$window" 2>/dev/null || true
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
        sleep 0.1
    done
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] ||
        fail "the window manager does not give the game's window the focus"
    xdotool key --delay 0 "$1"
}

start_window_manager()
{
    # Openbox names its theme on the root last as it starts: a window the game maps before then
    # may be taken while Openbox is still starting. A theme left named by an Openbox stopped
    # before goes first.
    xprop -root -remove _OB_THEME 2>/dev/null || true
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
        xprop -root _OB_THEME 2>/dev/null | grep -q ' = ' && return
        sleep 0.1
    done
    fail "Openbox did not start"
}

