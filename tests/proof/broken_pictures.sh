#!/usr/bin/env bash
# broken_pictures.sh -- every picture file broken five ways: the real program must name it and exit 255
# Usage: broken_pictures.sh <kestrow-linux> <source dir>
# Each case runs the program in a scratch copy of the game folder on SDL's dummy video driver. It
# must print "Exception caught: " with a message naming the file, end with status 255, and leave
# no sanitizer report.
set -u

KINDS="missing empty cut-off not-png huge"

# One case: $1 the program, $2 the source folder, $3 "kind<TAB>picture path".
run_case()
{
    local game=$1 source_dir=$2 kind=${3%%$'\t'*} picture=${3#*$'\t'}
    local scratch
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
    esac
    (cd "$scratch" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 "$game" \
        >"$scratch/out.txt" 2>"$scratch/err.txt")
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
[ "$cases" -eq $((80 * 5)) ] && [ "$failed" -eq 0 ]
