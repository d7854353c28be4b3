# replay_check.sh -- plays a golden game with kestrow-replay; its output must equal the stored one
# Usage: replay_check.sh KESTROW-REPLAY RECORDING EXPECTED-OUTPUT
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_lib.sh"
replay=$1
recording=$2
expected=$3
for tool in "$replay" diff; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

actual=$scratch/actual.txt

status=0
"$replay" "$recording" >"$actual" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: kestrow-replay ended with status $status; its last lines:" >&2
    tail -n 3 "$actual" >&2
    exit 1
fi
diff -u "$expected" "$actual" >&2 || { echo "FAIL: the playback's output differs" >&2; exit 1; }
echo "$(grep -c '^turn ' "$actual") turns agree: $(tail -n 1 "$actual")"
