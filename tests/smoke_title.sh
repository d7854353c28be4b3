#!/usr/bin/env bash
# smoke_title.sh -- the real kestrow-linux under Xvfb: title and Q, a missing picture, closing
# Usage: smoke_title.sh <kestrow-linux> <source dir> title|missing-picture|close-window
set -u

game=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
shots=$(dirname "$game")/smoke-shots
scratch=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup()
{
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

fail()
{
    echo "FAIL ($case_name): $*" >&2
    [ -s "$scratch/out.txt" ] && { echo "--- the game's output:" >&2; cat "$scratch/out.txt" >&2; }
    exit 1
}

for tool in Xvfb xdotool import compare python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Xvfb picks a free display itself and writes its number to fd 3 once it is ready.
start_xvfb()
{
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$scratch/display" ] && break
        sleep 0.1
    done
    [ -s "$scratch/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$scratch/display")"
}

# Runs the game in the given folder, its output in out.txt.
start_game()
{
    (cd "$1" && exec "$game" >"$scratch/out.txt" 2>&1) &
    game_pid=$!
}

# Waits up to $1 seconds for the game to end and sets status to its exit status.
wait_game()
{
    local tenths=$(($1 * 10))
    for _ in $(seq "$tenths"); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game still runs after $1 s"
    wait "$game_pid"
    status=$?
    game_pid=""
}

find_window()
{
    window=$(timeout 10 xdotool search --sync --name "Brattle application" | head -n 1)
    [ -n "$window" ] || fail "no game window appeared"
}

# Captures the window until it shows the title picture (loading may still be going on at first).
expect_title()
{
    mkdir -p "$shots"
    local shot="$shots/$case_name.png" differing=""
    for _ in $(seq 50); do
        if import -window "$window" "png:$shot" 2>/dev/null; then
            differing=$(compare -metric AE "$shot" "$source_dir/images/other/splash.png" null: 2>&1)
            [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 16 ] && return
        fi
        sleep 0.1
    done
    fail "the window does not show images/other/splash.png (compare: $differing; see $shot)"
}

# What the window manager sends when the player clicks the close button.
send_delete_window()
{
    python3 - "$1" <<'EOF'
import ctypes, sys

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(XEvent)]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
xlib.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
xlib.XFlush(display)
xlib.XCloseDisplay(display)
EOF
}

start_xvfb

case "$case_name" in
title)
    start_game "$source_dir"
    find_window
    expect_title
    # xdotool may complain that the window is gone before it sends the key's release.
    xdotool key --window "$window" q 2>/dev/null
    wait_game 5
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
missing-picture)
    cp -r "$source_dir/images" "$source_dir/man.html" "$scratch/"
    rm "$scratch/images/other/win.png"
    start_game "$scratch"
    # With its output going to a file rather than a terminal, the game also shows it in a box.
    # xdotool cannot match the box's name, which SDL sets only as UTF-8 text.
    box=""
    for _ in $(seq 100); do
        box=$(xwininfo -root -children | awk '$2 == "\"Kestrow\":" { print $1 }')
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no message box titled Kestrow appeared"
    xdotool key --window "$box" Return 2>/dev/null
    wait_game 10
    [ "$status" -eq 255 ] || fail "a missing picture ended the game with status $status, not 255"
    grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" ||
        fail "no line \"Exception caught: \" naming images/other/win.png"
    ;;
close-window)
    start_game "$source_dir"
    find_window
    expect_title
    send_delete_window "$window" || fail "could not ask the window to close"
    wait_game 2
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
    ;;
*)
    fail "unknown case; expected title, missing-picture or close-window"
    ;;
esac
echo "ok ($case_name)"
