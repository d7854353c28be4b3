# quiet_drivers.sh -- whatever sound driver SDL_AUDIODRIVER names, nothing from it reaches the
# terminal: a recorded game played back fast with each of SDL's Linux drivers, present or not, and
# no window system (SDL's dummy video), must end with status 0 and say nothing.
# Usage: quiet_drivers.sh KESTROW-LINUX SOURCE-FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_lib.sh"
game=$1
source_folder=$2

said=""
for driver in pipewire pulseaudio alsa jack sndio nas esd arts dsp disk dummy; do
    status=0
    (cd "$source_folder" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=$driver \
        SDL_DISKAUDIOFILE="$scratch/capture.raw" timeout -k 5 60 "$game" \
        --play tests/golden/won-a-level.rec --fast >"$scratch/out.txt" 2>&1) || status=$?
    [ "$status" -eq 0 ] || said+="$driver: status $status; "
    [ ! -s "$scratch/out.txt" ] || said+="$driver: $(tr '\n' ' ' <"$scratch/out.txt"); "
done
[ -z "$said" ] || { echo "FAIL: $said" >&2; exit 1; }
echo "eleven drivers, nothing said"
