#!/usr/bin/env bash
# broken_pictures.sh -- a broken picture in the real program: it must name it and exit 255
# Usage: broken_pictures.sh <kestrow-linux> <source dir> <list_pictures>
# test_pictures breaks every picture every way in-process, through the same loader; what only a
# process shows is here: the error line on standard output, status 255, and the file a pipe or
# unreadable as such to the process. The picture is the last the game loads (as list_pictures
# prints them from load_images), so that all the others load first. Each case runs the program in
# a scratch copy of the game folder on SDL's dummy video driver. It must print
# "Exception caught: " with a message naming the file, end with status 255, and leave no sanitizer
# report. A game that hangs is killed after its time limit and fails its case.
set -euo pipefail

kinds=(cut-off fifo unreadable)

# One case: $1 the folder to work in, $2 the program, $3 the source folder, $4 "kind<TAB>picture
# path".
run_case()
{
    local game=$2 source_dir=$3 kind=${4%%$'\t'*} picture=${4#*$'\t'}
    local scratch run=()
    scratch=$(mktemp -d "$1/case.XXXXXX")
    # Links where the file system allows, to keep the cases quick; the broken file is unlinked
    # before it is written, so the source folder's picture is never touched.
    cp -al "$source_dir/images" "$source_dir/man.html" "$scratch/" 2>/dev/null ||
        cp -r "$source_dir/images" "$source_dir/man.html" "$scratch/"
    local file="$scratch/$picture"
    rm "$file"
    case $kind in
    cut-off)
        local size
        size=$(stat -c %s "$source_dir/$picture")
        head -c $((size / 2)) "$source_dir/$picture" >"$file"
        ;;
    fifo) mkfifo "$file" ;;
    unreadable)
        cp "$source_dir/$picture" "$file"
        chmod 000 "$file"
        # Root reads any file: the game then runs as nobody, who may read all but this one.
        if [ "$(id -u)" -eq 0 ]; then
            chmod 755 "$scratch"
            run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        fi
        ;;
    esac
    # A stuck game turns SIGTERM into a quit event it never reads: SIGKILL follows.
    local status=0 problem=""
    (cd "$scratch" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 30 "${run[@]}" \
        "$game" >"$scratch/out.txt" 2>"$scratch/err.txt") || status=$?
    if [ "$status" -ne 255 ]; then
        problem="status $status"
    elif ! grep -q '^Exception caught: ' "$scratch/out.txt"; then
        problem="no \"Exception caught: \" line"
    elif ! grep '^Exception caught: ' "$scratch/out.txt" | grep -qF "$picture"; then
        problem="the message does not name the file"
    elif grep -qE 'Sanitizer|runtime error' "$scratch/err.txt"; then
        problem="sanitizer report"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL $kind $picture: $problem"
        sed 's/^/    /' "$scratch/out.txt" "$scratch/err.txt" | head -20 || true
    else
        echo "ok $kind $picture: $(grep '^Exception caught: ' "$scratch/out.txt")"
    fi
    rm -rf "$scratch"
}

if [ "${1:-}" = --case ]; then
    run_case "$2" "$3" "$4" "$5"
    exit 0
fi

for tool in xargs timeout setpriv mkfifo stat nproc; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
game=$(realpath "$1")
source_dir=$(realpath "$2")
source "$source_dir/tests/support/scratch_lib.sh"
# The unreadable case runs the game as nobody, who must reach its folder inside this one. A case
# that dies leaves no result line, which the count below tells.
chmod 711 "$scratch"
cd "$source_dir"
list_pictures=$(realpath "$3")
# The fake loads only pictures that are there: a missing one ends the list with its name.
listed=$("$list_pictures") || { echo "FAIL: load_images stopped at: ${listed##*$'\n'}" >&2; exit 1; }
mapfile -t listed_pictures <<<"$listed"
if [ "${#listed_pictures[@]}" -eq 0 ] || [ -z "${listed_pictures[0]}" ]; then
    echo "FAIL: load_images loads no picture" >&2
    exit 1
fi
picture=${listed_pictures[-1]}

for kind in "${kinds[@]}"; do
    printf '%s\t%s\0' "$kind" "$picture"
done | xargs -0 -P "$(nproc)" -I{} bash "$0" --case "$scratch" "$game" "$source_dir" {} \
    >"$scratch/results.txt" || true

results=$scratch/results.txt
cases=$(grep -c '^ok \|^FAIL ' "$results" || true)
failed=$(grep -c '^FAIL ' "$results" || true)
cat "$results"
echo "broken pictures in the program: $cases cases of $picture broken ${#kinds[@]} ways," \
    "$failed failed"
[ "$cases" -eq "${#kinds[@]}" ] && [ "$failed" -eq 0 ]
