# soak_failure.sh -- a soak whose first game fails at turn N writes it; kestrow-replay plays it back
# Usage: soak_failure.sh SOAK KESTROW-REPLAY N, from the folder that holds images/
set -euo pipefail
soak=$1
replay=$2
turn=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
"$soak" 1 11 "$scratch/failing.rec" --fail-turn "$turn" >"$scratch/soak.txt" || status=$?
[ "$status" -eq 1 ] || { cat "$scratch/soak.txt" >&2; fail "the soak ended with $status, not 1"; }
grep -q "^master seed 11$" "$scratch/soak.txt" || fail "the soak does not print its master seed"
grep -q "turn $turn of its game" "$scratch/soak.txt" || fail "the soak does not name turn $turn"
[ -s "$scratch/failing.rec" ] || fail "the soak wrote no recording of the failing game"

status=0
"$replay" "$scratch/failing.rec" >"$scratch/replay.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 3 "$scratch/replay.txt" >&2
    fail "kestrow-replay ended with $status"
fi
grep -q "^turn $turn level " "$scratch/replay.txt" || fail "the playback never reached turn $turn"
turns=$(grep -c '^turn ' "$scratch/replay.txt")
echo "$turns turns of the failing game agree; $(tail -n 1 "$scratch/replay.txt")"
