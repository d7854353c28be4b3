# e2e_replay.sh -- plays recordings in the real window under Xvfb, and records a game played there
# Usage: e2e_replay.sh KESTROW-LINUX KESTROW-REPLAY SOURCE-DIR SHOTS CASE, CASE one of
#   banner       --play at the recorded pace: the last turn's loss banner shows over the battlefield
#                with the level it was lost on, then the program ends with 0
#   fast         --play --fast: the same game ends with 0 in well under its recorded time
#   record-live  --record while xdotool plays; kestrow-replay must agree with it at every turn
#   pace         a game recorded with the pointer moving over the title screen, which wakes its
#                pumps, plays back with --play in the time it took to record, within 20 %
#   full-disk    a game recorded under a file size limit of 200 bytes: the recording stops and
#                the game says so twice; kestrow-replay plays the cut file up to its cut line
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

game=$(realpath "$1")
replay=$(realpath "$2")
source_dir=$(realpath "$3")
case_name=$5
export KESTROW_IMAGES="$source_dir/images"
# A game lost at level 7 after the pace was taken to 0 and 20 and back to 14, where it is lost.
golden="$source_dir/tests/golden/pace-at-both-bounds.rec"

require_tools Xvfb xdotool import
use_screen_reader
fresh_shots "$4"
start_xvfb

# The level the recorded game was lost on, from the headless playback's last turn.
lost_level()
{
    "$replay" "$golden" | grep ' lost$' | tail -n 1 | sed 's/^turn [0-9]* level \([0-9]*\) .*/\1/'
}

# record_game FILE [WRAPPER...] -- records a game played with xdotool: the title with the pointer
# moving over it, a few turns of play, Escape, the title again and Q; returns once the game has
# ended, its exit status in status. WRAPPER starts the game.
record_game()
{
    run_game "$source_dir" "${@:2}" "$game" --record "$1"
    wait_for_window "Brattle application" 10
    hold() { xdotool keydown --window "$window" "$1" 2>/dev/null || true; }
    release() { xdotool keyup --window "$window" "$1" 2>/dev/null || true; }
    # A hundred moves 10 ms apart, in one xdotool: each wakes a resting pump of the title screen.
    pointer_over_title()
    {
        local moves=() n
        for n in $(seq 100); do
            moves+=(mousemove --window "$window" $(($1 + n * 3)) $(($2 + n % 7)) sleep 0.01)
        done
        xdotool "${moves[@]}" 2>/dev/null || true
    }
    pointer_over_title 100 100
    hold p
    sleep 0.3
    release p
    # The game has started once its first turn is written.
    for _ in $(seq 100); do
        grep -q '^[0-9]* turn ' "$1" && break
        sleep 0.1
    done
    grep -q '^[0-9]* turn ' "$1" || { cp "$1" "$shots/"; fail "no turn recorded 10 s after P"; }
    for k in Right space Down space Left space Up space z x space Right; do
        hold "$k"
        sleep 0.3
        release "$k"
        sleep 0.2
    done
    # A tap, which one pump sees: held through the pump that ends the game, Escape would end the
    # program as well.
    xdotool key --delay 0 --window "$window" Escape 2>/dev/null || true
    pointer_over_title 50 200
    # Held until the program ends: a press that a pump of play or of the game's end took would
    # leave the title screen waiting.
    hold q
    wait_game 30 "Escape in play and Q on the title screen"
    # Its window has gone: let go of the keys in the X server itself, or the playback's window
    # would find them held.
    xdotool keyup Escape keyup q 2>/dev/null || true
}

case "$case_name" in
banner)
    level=$(lost_level)
    # The loss sets the level to the last on its way to end the game; the line shows the level
    # the turn was played on, as the window does.
    [ "$level" = 7 ] || fail "the golden game's lost turn shows level $level, not 7"
    run_game "$source_dir" "$game" --play "$golden"
    wait_for_window "Brattle application" 10
    # The loss sequence holds each banner frame for 420 ms at the recorded pace of 14.
    found=""
    for n in $(seq 600); do
        shot="$shots/$(printf %03d "$n").png"
        capture_window "$window" "$shot" 2>/dev/null || continue
        if $screen match "$shot" other/lose.png 288 192; then
            found=$shot
            break
        fi
        rm -f "$shot"
        sleep 0.05
    done
    [ -n "$found" ] || fail "the loss banner never showed at (288, 192)"
    # Drawn before the sequence sets the level to 15: the level the game was lost on, 7.
    $screen match "$found" other/level.png 0 0 || fail "no level label in $found"
    $screen match "$found" "other/num$level.png" 64 0 ||
        fail "the label does not show level $level in $found"
    wait_game 60 "the banner"
    [ "$status" -eq 0 ] || fail "--play ended with $status"
    ;;
fast)
    start=$(date +%s%N)
    run_game "$source_dir" "$game" --play "$golden" --fast
    wait_game 60 "starting"
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -eq 0 ] || fail "--play --fast ended with $status"
    # The recorded game sleeps over 10 s (the loss sequence alone 7 s); fast it sleeps not at all.
    [ "$elapsed" -lt 7000 ] || fail "--play --fast took $elapsed ms, as long as a paced playback"
    echo "played fast in $elapsed ms"
    ;;
record-live)
    recording="$scratch/live.rec"
    record_game "$recording"
    [ "$status" -eq 0 ] || fail "the recorded game ended with $status"
    cp "$recording" "$shots/live.rec"
    turns=$(grep -c '^[0-9]* turn ' "$recording") ||
        fail "no turn in the recording (see $shots/live.rec)"
    status=0
    "$replay" "$recording" >"$scratch/replay.txt" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { tail -n 3 "$scratch/replay.txt" >&2; fail "kestrow-replay: $status"; }
    [ "$(grep -c '^turn ' "$scratch/replay.txt")" -ge "$turns" ] || fail "turns missing"
    echo "$turns turns recorded live agree; $(tail -n 1 "$scratch/replay.txt")"
    ;;
pace)
    recording="$scratch/paced.rec"
    start=$(date +%s%N)
    record_game "$recording"
    recorded=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -eq 0 ] || fail "the recorded game ended with $status"
    cp "$recording" "$shots/paced.rec"
    grep -q '^[0-9]* turn ' "$recording" || fail "no timed turn in the recording ($shots/paced.rec)"
    start=$(date +%s%N)
    run_game "$source_dir" "$game" --play "$recording"
    wait_game 120 "the playback"
    played=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -eq 0 ] || fail "--play ended with $status"
    echo "recorded in $recorded ms, played back in $played ms:" \
        "$(awk -v p="$played" -v r="$recorded" 'BEGIN { printf "%.3f", p / r }') of it"
    # Both were measured in this run, on the same machine and the same X server.
    [ $((played * 100)) -le $((recorded * 120)) ] && [ $((played * 100)) -ge $((recorded * 80)) ] ||
        fail "played back in $played ms a game recorded in $recorded ms: not within 20 %"
    ;;
full-disk)
    recording="$scratch/limited.rec"
    # The game is to take a write past the limit as an error, not be killed by SIGXFSZ; an ignored
    # signal stays ignored in the program the shell starts.
    trap '' XFSZ
    # The first turn's line ends near byte 110; the limit cuts the recording a few turns later.
    record_game "$recording" prlimit --fsize=200
    [ "$status" -eq 0 ] || fail "the recorded game ended with $status"
    cp "$recording" "$shots/limited.rec"
    [ "$(stat -c %s "$recording")" -eq 200 ] || fail "the recording is not cut at 200 bytes"
    # The last turn whose line the file holds whole: the cut line has no end.
    last_turn=$(head -n "$(wc -l <"$recording")" "$recording" | grep '^[0-9]* turn ' | tail -n 1)
    kept=$(echo "$last_turn" | cut -d' ' -f3)
    grep -qx "The recording \"$recording\" stopped after turn $kept: File too large" \
        "$scratch/out.txt" || fail "no line when the recording stopped, after turn $kept"
    grep -qx "The recording \"$recording\" ends early: it keeps the game up to turn $kept" \
        "$scratch/out.txt" || fail "no line at the end that the recording ends early"
    status=0
    "$replay" "$recording" >"$scratch/replay.txt" 2>"$scratch/replay-errors.txt" || status=$?
    [ "$status" -eq 0 ] || { cat "$scratch/replay-errors.txt" >&2; fail "kestrow-replay: $status"; }
    [ "$(grep -c 'ends early' "$scratch/replay-errors.txt")" -eq 1 ] ||
        fail "kestrow-replay did not say once that the recording ends early"
    # Status 0: each turn agreed up to the last whole line, which may let one more turn run.
    grep -q "^turn $kept level [0-9]* pace [0-9]* digest $(echo "$last_turn" | cut -d' ' -f5)" \
        "$scratch/replay.txt" || fail "the playback did not reach turn $kept as it was recorded"
    echo "recording stopped after turn $kept at 200 bytes; $(tail -n 1 "$scratch/replay.txt")"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
