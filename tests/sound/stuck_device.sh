# stuck_device.sh -- the game leaves whatever its sound device does: SDL's disk audio driver
# writing into a FIFO nobody opens (the device's opening never returns) or one whose reader read a
# little and stopped (the device's thread blocks in its write), under its own Xvfb. Q, Escape held
# from play into the title, the window closed or SIGTERM must end the game, its recording whole
# and naming how it ended.
# Usage: stuck_device.sh KESTROW-LINUX KESTROW-REPLAY SOURCE-FOLDER DEVICE WAY
#        DEVICE: unread or stalled; WAY: q, escape, close or term
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb_lib.sh"
game=$1
replay=$2
source_folder=$3
device=$4
way=$5
case_name="$device, $way"
require_tools Xvfb xdotool compare import python3

fifo=$scratch/device
mkfifo "$fifo"
reader_pid=""
stop_reader()
{
    if [ -n "$reader_pid" ]; then kill "$reader_pid" 2>/dev/null || true; fi
}
on_cleanup+=(stop_reader)
if [ "$device" = stalled ]; then
    # A reader that stops once the pipe is full, and says so.
    python3 "$(dirname "${BASH_SOURCE[0]}")/../support/stalled_reader.py" "$fifo" \
        "$scratch/stalled" &
    reader_pid=$!
fi

start_xvfb
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$fifo \
    run_game "$source_folder" "$game" --record "$scratch/game.rec"
wait_for_window "Brattle application" 30
expect_window_picture "$window" "$source_folder/images/other/splash.png" "$scratch/title.png" 30
if [ "$device" = stalled ]; then
    for _ in $(seq 300); do
        [ -e "$scratch/stalled" ] && break
        kill -0 "$reader_pid" 2>/dev/null || fail "the FIFO's reader ended"
        sleep 0.1
    done
    [ -e "$scratch/stalled" ] || fail "the device did not fill the FIFO within 30 s"
fi

case "$way" in
q) xdotool key --window "$window" q 2>/dev/null || true ;;
escape)
    # Held from play until the game ends: the title reads it too.
    xdotool key --window "$window" p 2>/dev/null || true
    for _ in $(seq 100); do
        window_matches_picture "$window" "$source_folder/images/other/splash.png" \
            "$scratch/play.png" || break
        sleep 0.1
    done
    xdotool keydown --window "$window" Escape 2>/dev/null || true
    ;;
close) close_window "$window" ;;
term) kill -TERM "$game_pid" ;;
*) fail "no such way; expected q, escape, close or term" ;;
esac
# A generous wait: a game that waits for its device never ends at all.
wait_game 30 "$way with the device $device"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ ! -s "$scratch/out.txt" ] || fail "the game said: $(cat "$scratch/out.txt")"

# The recording is whole: its last line ended, and it plays back to the end it names.
[ "$(tail -c 1 "$scratch/game.rec" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "the recording's last line has no end: $(tail -n 1 "$scratch/game.rec")"
"$replay" "$scratch/game.rec" >"$scratch/replay.txt" 2>"$scratch/replay-errors.txt" ||
    fail "the recording does not play back: $(cat "$scratch/replay-errors.txt")"
[ ! -s "$scratch/replay-errors.txt" ] ||
    fail "the recording is not whole: $(cat "$scratch/replay-errors.txt")"
# Escape ends the program from the game's end; the others at the title, as Q.
ending="ended by Q"
[ "$way" = escape ] && ending="ended by Escape"
tail -n 1 "$scratch/replay.txt" | grep -q ", $ending\$" ||
    fail "the recording's playback does not end as the game did ($ending):" \
        "$(tail -n 1 "$scratch/replay.txt")"
echo "$case_name: $(tail -n 1 "$scratch/replay.txt")"
