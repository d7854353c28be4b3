#!/usr/bin/env bash
# start_process.sh -- how the real programs start: their options
# Usage: start_process.sh <kestrow-linux> <kestrow-replay> <source dir> <version>
#                         options
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_lib.sh"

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

case "$case_name" in
options)
    usage="usage: kestrow-linux [--fullscreen] [--scale N] [--record FILE | --play FILE [--fast]]"
    for help in --help -h; do
        expect 0 "$usage" "$game" "$help"
        for word in --fullscreen --scale --record --play --fast --help -h --version P C Q Space \
            Esc F11; do
            grep -qw -- "$word" "$scratch/out.txt" || fail "$help does not mention $word"
        done
    done
    expect 0 "Kestrow $version" "$game" --version
    [ "$(cat "$scratch/out.txt")" = "Kestrow $version" ] ||
        fail "--version printed \"$(cat "$scratch/out.txt")\", not \"Kestrow $version\""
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
*)
    fail "unknown case; expected options"
    ;;
esac
echo "ok ($case_name)"
