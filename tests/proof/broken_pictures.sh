#!/usr/bin/env bash
# broken_pictures.sh -- every picture broken many ways: the program must name it and exit 255
# Usage: broken_pictures.sh <kestrow-linux> <source dir>
# Each case runs the program in a scratch copy of the game folder on SDL's dummy video driver. It
# must print "Exception caught: " with a message naming the file, end with status 255, and leave
# no sanitizer report. A game that hangs is killed after its time limit and fails its case.
set -u

KINDS="missing empty cut-off not-png huge long-chunk cut-chunk wrong-size folder fifo unreadable"

# A tEXt chunk whose length field claims one byte more than its data and check hold.
long_text_chunk()
{
    printf '\x00\x00\x00\x10''tEXt''Comment\x00Kestrow''\x30\xed\x64\xbf'
}

# One case: $1 the program, $2 the source folder, $3 "kind<TAB>picture path".
run_case()
{
    local game=$1 source_dir=$2 kind=${3%%$'\t'*} picture=${3#*$'\t'}
    local scratch run=()
    scratch=$(mktemp -d)
    # Links where the file system allows, to keep 400 cases quick; the broken file is unlinked
    # before it is written, so the source folder's picture is never touched.
    cp -al "$source_dir/images" "$source_dir/man.html" "$scratch/" 2>/dev/null ||
        cp -r "$source_dir/images" "$source_dir/man.html" "$scratch/"
    local file="$scratch/$picture"
    rm "$file"
    case $kind in
    missing) ;;
    empty) : >"$file" ;;
    cut-off)
        local size
        size=$(stat -c %s "$source_dir/$picture")
        head -c $((size / 2)) "$source_dir/$picture" >"$file"
        ;;
    not-png) printf 'Kestrow picture placeholder\n' >"$file" ;;
    huge)
        # The PNG signature, an IHDR of 100000 x 100000 RGBA pixels with its correct CRC, IEND.
        printf '\x89PNG\r\n\x1a\n%b%b%b' \
            '\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa0\x00\x01\x86\xa0' \
            '\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8' \
            '\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' >"$file"
        ;;
    long-chunk)
        # The signature and header, then a chunk that runs past the end of the file.
        { head -c 33 "$source_dir/$picture" && long_text_chunk; } >"$file"
        ;;
    cut-chunk) { head -c 33 "$source_dir/$picture" && long_text_chunk | head -c 15; } >"$file" ;;
    wrong-size)
        # A whole picture of another size: the level label is the only one of 64 x 32.
        if [ "$picture" = images/other/level.png ]; then
            cp "$source_dir/images/ground/ground0.png" "$file"
        else
            cp "$source_dir/images/other/level.png" "$file"
        fi
        ;;
    folder) mkdir "$file" ;;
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
    (cd "$scratch" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 30 "${run[@]}" \
        "$game" >"$scratch/out.txt" 2>"$scratch/err.txt")
    local status=$? problem=""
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
        sed 's/^/    /' "$scratch/out.txt" "$scratch/err.txt" | head -20
    else
        echo "ok $kind $picture: $(grep '^Exception caught: ' "$scratch/out.txt")"
    fi
    rm -rf "$scratch"
}

if [ "${1:-}" = --case ]; then
    run_case "$2" "$3" "$4"
    exit 0
fi

game=$(realpath "$1")
source_dir=$(realpath "$2")
cd "$source_dir" || exit 1
mapfile -t pictures < <(find images -name '*.png' | sort)
if [ "${#pictures[@]}" -ne 80 ]; then
    echo "FAIL: expected 80 pictures under images/, found ${#pictures[@]}"
    exit 1
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for picture in "${pictures[@]}"; do
    for kind in $KINDS; do
        printf '%s\t%s\0' "$kind" "$picture"
    done
done | xargs -0 -P "$(nproc)" -I{} bash "$0" --case "$game" "$source_dir" {} >"$results"

cases=$(grep -c '^ok \|^FAIL ' "$results")
failed=$(grep -c '^FAIL ' "$results")
grep -A20 '^FAIL ' "$results" | grep -v '^ok ' | head -100
echo "broken pictures: $cases cases, $failed failed"
kinds=($KINDS)
[ "$cases" -eq $((80 * ${#kinds[@]})) ] && [ "$failed" -eq 0 ]
