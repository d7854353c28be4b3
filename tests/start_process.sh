#!/usr/bin/env bash
# start_process.sh -- how the real programs start: their options, closed standard streams, a
# hang-up while recording and a file size limit under the recording
# Usage: start_process.sh <kestrow-linux> <kestrow-replay> <source dir> <version>
#                         options|closed-streams|hangup|file-size-limit
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

game=$(realpath "$1")
replay=$(realpath "$2")
source_dir=$(realpath "$3")
version=$4
case_name=$5

# expect STATUS TEXT PROGRAM ARGUMENT... -- runs it with no display from an empty folder; it must
# end with STATUS and print TEXT (on either stream), and leave no file behind.
expect()
{
    local want=$1 text=$2 status=0
    shift 2
    mkdir "$scratch/run"
    (cd "$scratch/run" && env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 30 "$@") \
        >"$scratch/out.txt" 2>&1 || status=$?
    fail_note="$(printf '%q ' "$@")"
    [ "$status" -eq "$want" ] || fail "it ended with status $status, not $want"
    grep -qF -- "$text" "$scratch/out.txt" || fail "it did not print \"$text\""
    [ -z "$(ls -A "$scratch/run")" ] || fail "it left files behind: $(ls -A "$scratch/run")"
    rmdir "$scratch/run"
}

# The recording replays headless, turn for turn, to its end.
expect_replays()
{
    "$replay" "$1" >"$scratch/replay.txt" 2>&1 ||
        fail "kestrow-replay refused $1: $(tail -3 "$scratch/replay.txt")"
    grep -q '^turn 1 ' "$scratch/replay.txt" || fail "$1 holds no turn"
}

# wait_for_file_line FILE PATTERN SECONDS -- while the game runs.
wait_for_file_line()
{
    for _ in $(seq $(($3 * 10))); do
        grep -q "$2" "$1" 2>/dev/null && return
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "$2" "$1" 2>/dev/null ||
        fail "no line \"$2\" in $(basename "$1") (the game $(kill -0 "$game_pid" 2>/dev/null &&
            echo still runs || echo has ended))"
}

# wait_for_title -- until the game's window shows the title: a key pressed while the pictures
# still load, before the window reads its keys, may be lost. The capture is kept beside the game.
wait_for_title()
{
    wait_for_window "Brattle application" 10
    mkdir -p "$(dirname "$game")/start-shots"
    expect_window_picture "$window" "$source_dir/images/other/splash.png" \
        "$(dirname "$game")/start-shots/$case_name.png" 20
}

case "$case_name" in
options)
    usage="usage: kestrow-linux [--fullscreen] [--mute] [--scale N] [--integer] [--record FILE | --play FILE [--fast]]"
    for help in --help -h; do
        expect 0 "$usage" "$game" "$help"
        for word in --fullscreen --mute --scale --integer --record --play --fast --help -h --version P C Q \
            Space Esc F11 M X; do
            grep -qw -- "$word" "$scratch/out.txt" || fail "$help does not mention $word"
        done
    done
    # Each program prints the one version the build gives, and only that line.
    for program in "Kestrow|$game" "kestrow-replay|$replay"; do
        expect 0 "${program%%|*} $version" "${program#*|}" --version
        [ "$(cat "$scratch/out.txt")" = "${program%%|*} $version" ] ||
            fail "--version printed \"$(cat "$scratch/out.txt")\", not \"${program%%|*} $version\""
    done
    # Each refused with status 2, a line saying why, and the usage line.
    while IFS='|' read -r text arguments; do
        eval "arguments=($arguments)"
        expect 2 "Kestrow cannot start: $text" "$game" "${arguments[@]}"
        grep -qF "$usage" "$scratch/out.txt" || fail "${arguments[*]}: no usage line"
    done <<'END'
unknown option "--bogus"|--bogus
unknown option "-x"|--fullscreen -x
unexpected argument "game.rec"|--fullscreen game.rec
--record needs FILE after it, not the option "--scale"|--record --scale 2
--play needs FILE after it, not the option "--fast"|--play --fast
--scale needs N after it, not the option "--record"|--scale --record game.rec
--record needs FILE after it|--record
--record needs FILE after it, and the name given is empty|--record ""
END
    expect 0 "usage: kestrow-replay FILE" "$replay" --help
    grep -q "Exit status" "$scratch/out.txt" || fail "kestrow-replay --help tells no exit status"
    expect 0 "usage: kestrow-replay FILE" "$replay" -h
    expect 2 "unknown option \"--bogus\"" "$replay" --bogus
    ;;
closed-streams)
    start_xvfb
    for fd in 0 1 2; do
        case_name="closed-streams, descriptor $fd"
        run_game "$source_dir" bash -c "exec \"\$0\" --record \"\$1\" $fd>&-" "$game" \
            "$scratch/game$fd.rec"
        wait_for_window "Brattle application" 10
        target=$(readlink "/proc/$game_pid/fd/$fd") || target="nothing"
        [ "$target" = /dev/null ] || fail "descriptor $fd, closed at start, holds $target"
        # Not Q: xdotool may leave it held in the X server when the window goes first.
        close_window "$window"
        wait_game 20 "the window was closed"
        [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
        head -n 1 "$scratch/game$fd.rec" | grep -q '^kestrow-recording ' ||
            fail "the recording does not start as one: $(head -c 200 "$scratch/game$fd.rec")"
    done
    ;;
hangup)
    start_xvfb
    run_game "$source_dir" "$game" --record "$scratch/game.rec"
    wait_for_title
    xdotool key --window "$window" p
    wait_for_file_line "$scratch/game.rec" '^[0-9]* turn 3 ' 30
    kill -HUP "$game_pid"
    wait_game 20 SIGHUP
    [ "$status" -eq 0 ] || fail "SIGHUP ended the game with status $status, not 0"
    expect_replays "$scratch/game.rec"
    ;;
file-size-limit)
    # Past the limit a write fails; the signal that comes with it must not end the game. The limit
    # falls in the game's second turn: a game lost within its first ten turns (the smart enemy
    # is near on some seeds) wrote less than 300 bytes and sat back at the title.
    limit=120
    start_xvfb
    game_errors="$scratch/err.txt"
    run_game "$source_dir" prlimit --fsize=$limit "$game" --record "$scratch/game.rec"
    wait_for_title
    xdotool key --window "$window" p
    wait_for_file_line "$game_errors" 'recording' 60
    [ "$(stat -c %s "$scratch/game.rec")" -eq $limit ] ||
        fail "the recording stopped at $(stat -c %s "$scratch/game.rec") bytes, not at $limit"
    close_window "$window"
    wait_game 20 "the window was closed"
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
    ;;
*)
    fail "unknown case; expected options, closed-streams, hangup or file-size-limit"
    ;;
esac
echo "ok ($case_name)"
