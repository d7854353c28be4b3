# xvfb_lib.sh -- shared by the scripts that run the game under Xvfb: display, window, pictures
# Sourcing it makes the folder scratch (scratch_lib.sh), and kills Xvfb and the game (game_pid)
# before the folder goes; a script may add to on_cleanup to stop more first. A script may set
# case_name and fail_note, which fail reports. The scripts run with set -euo pipefail.

xvfb_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$xvfb_lib_dir/scratch_lib.sh"
xvfb_pid=""
game_pid=""

stop_game_and_xvfb()
{
    # A game stuck where it reads no events ignores SIGTERM.
    if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
on_cleanup+=(stop_game_and_xvfb)

fail()
{
    echo "FAIL${case_name:+ ($case_name)}: $*" >&2
    if [ -n "${fail_note:-}" ]; then echo "$fail_note" >&2; fi
    if [ -s "$scratch/out.txt" ]; then
        echo "--- the game's output:" >&2
        cat "$scratch/out.txt" >&2
    fi
    # Wine's launcher, say, tells here why a game ended before it showed anything.
    if [ -n "${game_errors:-}" ] && [ -s "$game_errors" ]; then
        echo "--- its standard error:" >&2
        cat "$game_errors" >&2
    fi
    exit 1
}

# Fails unless every command named is installed.
require_tools()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
}

# fresh_shots FOLDER -- the case's screenshots go to FOLDER/case_name, in shots, emptied first; a
# failure names the folder.
fresh_shots()
{
    shots="$1/$case_name"
    fail_note="screenshots: $shots"
    rm -rf "$shots"
    mkdir -p "$shots"
}

# use_screen_reader -- screen runs e2e_screen.py on python, Debian's own Python, which has PIL.
use_screen_reader()
{
    python=/usr/bin/python3
    screen="$python $xvfb_lib_dir/e2e_screen.py"
    require_tools "$python"
    "$python" -c "import PIL" 2>/dev/null || fail "$python has no PIL (Debian package python3-pil)"
}

# start_xvfb [WIDTHxHEIGHT [OPTION...]] -- starts an Xvfb of its own, 1024x768 unless given, with
# those options, and sets DISPLAY to it. Xvfb picks a free display itself and writes its number to
# fd 3 once it is ready. It does not reset when its last client leaves, as a desktop's X server
# never does: a reset between two programs of one test can turn the second away on a busy machine.
start_xvfb()
{
    local size=${1:-1024x768}
    [ $# -gt 0 ] && shift
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$scratch/display" \
        2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$scratch/display" ] && break
        sleep 0.1
    done
    [ -s "$scratch/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$scratch/display")"
}

# run_game FOLDER COMMAND... -- starts the game in FOLDER, its process in game_pid. Its standard
# output, and its standard error unless game_errors names another file, land in out.txt.
run_game()
{
    local folder=$1
    shift
    if [ -n "${game_errors:-}" ]; then
        (cd "$folder" && exec "$@" >"$scratch/out.txt" 2>"$game_errors") &
    else
        (cd "$folder" && exec "$@" >"$scratch/out.txt" 2>&1) &
    fi
    game_pid=$!
}

# wait_game SECONDS [EVENT] -- waits for the game to end, at most that long, and sets status to its
# exit status. The limit only catches a game that hangs: a busy machine can take seconds to end one.
wait_game()
{
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        [ $# -gt 1 ] && fail "the game still runs $1 s after $2"
        fail "the game still runs after $1 s"
    fi
    status=0
    wait "$game_pid" || status=$?
    game_pid=""
}

# wait_for_window NAME SECONDS -- sets window to the first window whose whole name is NAME. Fails
# at once if the game started by run_game ends first, and otherwise after that many seconds,
# saying which windows there were (fail shows what the game said).
wait_for_window()
{
    # xdotool gives up at an X error, as when a window it looks at goes away meanwhile (Wine's come
    # and go as it starts), so it is asked again until the time is up.
    local deadline=$((SECONDS + $2)) ended="" shown
    window=""
    while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
        window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        if [ -n "${game_pid:-}" ] && ! kill -0 "$game_pid" 2>/dev/null; then
            ended=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$window" ] && return
    if [ -n "$ended" ]; then
        wait_game 1
        fail "the game ended with status $status before a window named \"$1\" appeared"
    fi
    shown=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)".*/\1/p' |
            sort -u | head -n 8 | paste -sd ',' -) || true
    fail "no window named \"$1\" appeared within $2 s; the windows named: ${shown:-none}"
}

# wait_for_box SECONDS -- sets box to the game's message box, titled Kestrow, once one shows; box
# stays empty if none did within that many seconds, or if the game ended first. xdotool cannot
# match the box's name, which SDL sets only as UTF-8 text.
wait_for_box()
{
    box=""
    for _ in $(seq $(($1 * 10))); do
        box=$(xwininfo -root -children | awk '$2 == "\"Kestrow\":" { print $1 }')
        [ -n "$box" ] && return
        kill -0 "$game_pid" 2>/dev/null || return 0
        sleep 0.1
    done
}

# shot_matches_picture SHOT PICTURE [TOLERANCE] -- whether at most TOLERANCE pixels (16 unless
# given) differ; differing holds the count, or what compare said instead.
shot_matches_picture()
{
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le "${3:-16}" ]
}

# window_state WINDOW -- where the window is, its size and whether it is mapped, on one line.
window_state()
{
    xwininfo -id "$1" 2>&1 | grep -E 'upper-left|Width:|Height:|Map State:|X Error' |
        sed 's/^ *//' | paste -sd ',' -
}

# capture_window WINDOW SHOT -- captures WINDOW into the PNG file SHOT. import waits for ever on
# a window that is gone (a game that crashed, say), so a capture has a time limit.
capture_window()
{
    timeout 10 import -window "$1" "png:$2"
}

# window_matches_picture WINDOW PICTURE SHOT [TOLERANCE] -- captures WINDOW into SHOT and checks
# it as shot_matches_picture does.
window_matches_picture()
{
    if ! capture_window "$1" "$3" 2>"$scratch/import.txt"; then
        differing="no capture: $(head -c 300 "$scratch/import.txt" | tr '\n' ' ')"
        return 1
    fi
    shot_matches_picture "$3" "$2" "${4:-16}"
}

# expect_window_picture WINDOW PICTURE SHOT SECONDS -- captures until the window shows PICTURE
# (loading may still be going on at first); fails after that many seconds.
expect_window_picture()
{
    for _ in $(seq $(($4 * 10))); do
        window_matches_picture "$1" "$2" "$3" && return
        sleep 0.1
    done
    # Where a capture fails, the window's state tells why: unmapped, off the screen, gone.
    local state running="has ended"
    state=$(window_state "$1") || true
    [ -n "${game_pid:-}" ] && kill -0 "$game_pid" 2>/dev/null && running="runs"
    fail "the window does not show $2 (compare: $differing; see $3); the window: $state;" \
        "the game $running"
}

# close_window WINDOW -- what the window manager sends when the player clicks the close button.
close_window()
{
    "${python:-python3}" "$xvfb_lib_dir/e2e_screen.py" close "$1" ||
        fail "could not ask the window to close"
}
