# disk_audio.sh -- the game heard through SDL's disk audio driver under its own Xvfb: a recorded
# game with the player's shot (Space in play) played back, its output captured; the shot's samples
# must be in the capture, found by correlation, and with M pressed on the title nothing is heard.
# A sound file missing or broken is the game's error, as a picture's is: its line, status 255.
# Usage: disk_audio.sh KESTROW-LINUX SOURCE-FOLDER CASE (shot, muted, missing or broken)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb_lib.sh"
game=$1
source_folder=$2
case_name=$3
python=/usr/bin/python3
require_tools Xvfb xdotool compare import "$python"
"$python" -c "import numpy" 2>/dev/null || fail "python3-numpy is not installed"

if [ "$case_name" = missing ] || [ "$case_name" = broken ]; then
    mkdir "$scratch/game"
    cp -r "$source_folder/images" "$source_folder/sounds" "$source_folder/man.html" "$scratch/game/"
    sound=$scratch/game/sounds/win.wav
    if [ "$case_name" = missing ]; then
        rm "$sound"
        reason="there is no such file"
    else
        head -c 30 "$source_folder/sounds/win.wav" >"$sound"
        reason="its RIFF header claims"
    fi
    status=0
    (cd "$scratch/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 30 "$game" \
        >"$scratch/out.txt" 2>&1) || status=$?
    [ "$status" -eq 255 ] || fail "the game ended with status $status, not 255"
    grep -q "^Exception caught: Cannot load sound \"sounds/win.wav\": $reason" "$scratch/out.txt" ||
        fail "no line naming sounds/win.wav and why"
    echo "$case_name: $(cat "$scratch/out.txt")"
    exit 0
fi

# A golden game whose player fires at turn 4, recorded again at a pace of its own: the title
# pumps 40 times over four seconds before P, time to press M there (a line at pump 20 keeps each
# wait to 2 seconds, which a playback keeps whole); the first five turns take 600 ms each, so
# that the level's sound and an enemy's shot at turn 3 have ended when the shot starts, and the
# rest 120 ms.
awk 'NR == 1 { print; print 2000, "pump 20"; t = 4000; next }
     { if ($2 == "turn") t += ++turns <= 5 ? 600 : 120; if ($2 == "pump") $3 += 40; $1 = t; print }' \
    "$source_folder/tests/golden/won-a-level.rec" >"$scratch/shot.rec"
capture=$scratch/capture.raw

start_xvfb
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$capture \
    run_game "$source_folder" "$game" --play "$scratch/shot.rec"
wait_for_window "Brattle application" 30
expect_window_picture "$window" "$source_folder/images/other/splash.png" "$scratch/title.png" 30
if [ "$case_name" = muted ]; then
    xdotool key --window "$window" m 2>/dev/null || true
fi
wait_game 60 "the recorded game"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
# Nothing is said, the disk driver's own lines neither.
[ ! -s "$scratch/out.txt" ] || fail "the game said: $(cat "$scratch/out.txt")"
[ -s "$capture" ] || fail "nothing was captured"

found=$("$python" "$(dirname "${BASH_SOURCE[0]}")/find_sound.py" "$capture" \
    "$source_folder/sounds/shot.wav")
correlation=$(echo "$found" | awk '{ print $2 }')
largest=$(echo "$found" | awk '{ print $NF }')
case "$case_name" in
shot)
    awk -v c="$correlation" 'BEGIN { exit !(c >= 0.9) }' ||
        fail "the shot's samples are not in the capture: $found"
    ;;
muted)
    [ "$largest" -eq 0 ] || fail "muted, the game was heard: $found"
    ;;
*) fail "no such case" ;;
esac
echo "$case_name: $found"
