#!/usr/bin/env bash
# wine_smoke.sh -- checks the Windows zip: Kestrow.exe's imports, and the game under Wine and Xvfb
# Usage: wine_smoke.sh <Kestrow.zip> <source dir> imports|title|missing-picture
set -u

zip=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
shots=$(dirname "$zip")/wine-shots
scratch=$(mktemp -d)
xvfb_pid=""
game_pid=""

export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cleanup()
{
    # The Windows processes belong to the prefix's wineserver, not to the wine launcher.
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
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

for tool in unzip x86_64-w64-mingw32-objdump wine wineserver Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

mkdir "$scratch/game"
unzip -q "$zip" -d "$scratch/game" || fail "cannot unpack $zip"
[ -f "$scratch/game/Kestrow.exe" ] && [ -f "$scratch/game/man.html" ] &&
    [ -f "$scratch/game/images/other/splash.png" ] ||
    fail "the zip lacks Kestrow.exe, man.html or images/"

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
    # A fresh prefix first; its set-up would otherwise eat into the game's time limits.
    wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up a Wine prefix"
}

# Runs the game in the given folder under Wine; what it writes to standard output lands in out.txt.
start_game()
{
    (cd "$1" && exec wine Kestrow.exe >"$scratch/out.txt" 2>"$scratch/wine.txt") &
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

# Sets window to the first window whose whole name is $1, waiting up to 30 s for it.
find_window()
{
    window=$(timeout 30 xdotool search --sync --name "^$1\$" | head -n 1)
    [ -n "$window" ] || fail "no window named \"$1\" appeared"
}

# Captures the window until it shows the title picture (loading may still be going on at first).
expect_title()
{
    mkdir -p "$shots"
    local shot="$shots/$case_name.png" differing=""
    for _ in $(seq 100); do
        if import -window "$window" "png:$shot" 2>/dev/null; then
            differing=$(compare -metric AE "$shot" "$source_dir/images/other/splash.png" null: 2>&1)
            [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 16 ] && return
        fi
        sleep 0.1
    done
    fail "the window does not show images/other/splash.png (compare: $differing; see $shot)"
}

case "$case_name" in
imports)
    # Only DLLs that come with Windows: SDL, the C++ runtime and the threads library are inside.
    dlls=$(x86_64-w64-mingw32-objdump -p "$scratch/game/Kestrow.exe" | sed -n 's/^\s*DLL Name: //p')
    [ -n "$dlls" ] || fail "objdump found no imported DLLs"
    echo "imports:" $dlls
    system='kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|winmm|version'
    system="^($system|setupapi|cfgmgr32)\.dll\$"
    foreign=$(echo "$dlls" | grep -viE "$system")
    [ -z "$foreign" ] || fail "Kestrow.exe imports DLLs Windows does not have: $foreign"
    ;;
title)
    start_xvfb
    start_game "$scratch/game"
    find_window "Brattle application"
    expect_title
    # A GUI program: without an error no console window opens.
    xdotool search --name '^Console$' >/dev/null && fail "a console window opened without an error"
    xdotool key --window "$window" q 2>/dev/null
    wait_game 20
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
missing-picture)
    rm "$scratch/game/images/other/win.png"
    start_xvfb
    start_game "$scratch/game"
    # The error opens the console; it stays until a key is pressed in it.
    find_window "Console"
    for _ in $(seq 100); do
        grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" && break
        sleep 0.1
    done
    grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" ||
        fail "no line \"Exception caught: \" naming images/other/win.png"
    kill -0 "$game_pid" 2>/dev/null || fail "the game did not wait for a key in the console"
    # xdotool may report a bogus input focus under Xvfb without a window manager.
    xdotool key --window "$window" Return 2>/dev/null
    wait_game 20
    [ "$status" -eq 255 ] || fail "a missing picture ended the game with status $status, not 255"
    ;;
*)
    fail "unknown case; expected imports, title or missing-picture"
    ;;
esac
echo "ok ($case_name)"
