# recording_options.sh -- how the programs answer bad, unwritable, cut and changed recordings
# Usage: recording_options.sh KESTROW-LINUX KESTROW-REPLAY SOURCE-DIR
set -euo pipefail
game=$(realpath "$1")
replay=$(realpath "$2")
source_dir=$(realpath "$3")

source "$(dirname "${BASH_SOURCE[0]}")/support/scratch_lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

# expect STATUS TEXT COMMAND... -- runs it with no display; it must end with STATUS and say TEXT.
# A program that blocks is stopped by the timeout and fails with its status, 124.
expect()
{
    local want=$1 text=$2 status=0
    shift 2
    (cd "$source_dir" && env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 60 "$@") \
        >"$scratch/out.txt" 2>&1 || status=$?
    [ "$status" -eq "$want" ] || { cat "$scratch/out.txt" >&2; fail "$* ended with $status"; }
    grep -qF -- "$text" "$scratch/out.txt" && return
    cat "$scratch/out.txt" >&2
    fail "$*: no \"$text\""
}

golden="$source_dir/tests/golden/won-a-level.rec"
printf 'kestrow-recording 1\npump 0 16 99\n' >"$scratch/bad-key.rec"
printf 'kestrow-recording 1\nseed 1' >"$scratch/cut-first.rec"
# The same game with the digest of its fifth turn changed.
awk '$2 == "turn" && $3 == 5 { $5 = "0000000000000000" } { print }' "$golden" >"$scratch/changed.rec"
# A game cut in the middle of the line of its 20th turn, as a full disk leaves it.
cut_at=$(grep -n '^[0-9]* turn 20 ' "$golden" | cut -d: -f1)
{ head -n $((cut_at - 1)) "$golden"; sed -n "${cut_at}p" "$golden" | head -c 9; } \
    >"$scratch/cut.rec"
# A lost game whose last turn comes before the pump line that should have come before it: the
# pump's number has passed when the playback reaches it. The moved line takes the turn's time.
shell="$source_dir/tests/golden/lost-to-a-shell.rec"
awk '$2 == "pump" && $3 == 33 && $4 == 50 { held = $0; next } { print }
     $2 == "turn" && $3 == 34 { time = $1; $0 = held; $1 = time; print }' "$shell" \
    >"$scratch/stepped-back.rec"
stepped_line=$(grep -n '^[0-9]* pump 33 50$' "$scratch/stepped-back.rec" | cut -d: -f1)
mkfifo "$scratch/fifo"
newline_name=$'new\nline.rec'

for program in "$replay" "$game --play" "$game --fast --play"; do
    expect 2 "$scratch/missing.rec:1: expected a recording" $program "$scratch/missing.rec"
    expect 2 "$scratch/bad-key.rec:2: unknown key \"99\"" $program "$scratch/bad-key.rec"
    expect 2 "$scratch/fifo:1: expected a recording, but it is not a regular file" \
        $program "$scratch/fifo"
    expect 2 "the file name is empty" $program ""
    # Quoted, so that the error stays one line.
    expect 2 "\"$scratch/new\\nline.rec\":1: expected a recording" $program "$scratch/$newline_name"
    expect 2 "stepped-back.rec:$stepped_line: expected a pump after pump" \
        $program "$scratch/stepped-back.rec"
    # A cut last line: played up to it, and said once.
    expect 0 "cut.rec:$cut_at: the recording ends early" $program "$scratch/cut.rec"
    [ "$(grep -c 'ends early' "$scratch/out.txt")" -eq 1 ] || fail "$program: not said once"
    expect 0 "cut-first.rec:2: the recording ends early" $program "$scratch/cut-first.rec"
done
expect 1 "changed.rec:$(grep -n '^[0-9]* turn 5 ' "$golden" | cut -d: -f1): turn 5 differs" \
    "$replay" "$scratch/changed.rec"
# Every whole turn before the cut agrees with the whole game.
expect 0 "$(grep '^turn 19 ' "${golden%.rec}.out")" "$replay" "$scratch/cut.rec"
expect 2 "Cannot write the recording \"$scratch/no/such/folder.rec\"" \
    "$game" --record "$scratch/no/such/folder.rec"
for target in "$scratch/fifo" "$scratch" /dev/null; do
    expect 2 "Cannot record into \"$target\": it is not a regular file" "$game" --record "$target"
done
expect 2 "Cannot write the recording \"$scratch/no/new\\nline.rec\"" \
    "$game" --record "$scratch/no/$newline_name"
expect 2 "--fast goes only with --play FILE" "$game" --fast
expect 2 "--record and --play cannot go together" "$game" --record "$scratch/a.rec" --play "$golden"
echo "bad, unwritable, cut and changed recordings are answered as they should be"
