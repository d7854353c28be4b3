# heard_check.sh -- plays a golden game, its sounds mixed as the game mixes them: the sounds heard
# and the digest of the samples mixed must equal those stored
# Usage: heard_check.sh SOUNDS_HEARD RECORDING EXPECTED (run from the folder that holds sounds/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_lib.sh"
sounds_heard=$1
recording=$2
expected=$3

actual=$scratch/actual.txt
status=0
"$sounds_heard" "$recording" >"$actual" 2>"$scratch/errors.txt" || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: sounds_heard ended with status $status:" >&2
    cat "$scratch/errors.txt" >&2
    exit 1
fi
diff -u "$expected" "$actual" >&2 || { echo "FAIL: the game is heard otherwise" >&2; exit 1; }
echo "$(grep -c '^turn ' "$actual") sounds agree: $(tail -n 1 "$actual")"
