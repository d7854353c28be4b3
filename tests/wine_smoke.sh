#!/usr/bin/env bash
# wine_smoke.sh -- checks the Windows zip: its one folder, Kestrow.exe's imports and resources, and
# the game under Wine and Xvfb (the title case also runs --version)
# Usage: wine_smoke.sh <Kestrow-VERSION.zip> <source dir>
#            imports|stripped|decoder|resources|title|missing-picture|resize|display-scale|manual|
#            filled
#        wine_smoke.sh <Kestrow-VERSION.zip> <source dir> golden GAME...
#            (games of tests/golden, by name)
#        wine_smoke.sh <Kestrow-VERSION.zip> <source dir> pictures FIRST EVERY
#            rows FIRST, FIRST + EVERY, ... of the broken and odd pictures' table that
#            tests/pictures/make_cases.py writes, each file in place of the picture it names
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

zip=$(realpath "$1")
source_dir=$(realpath "$2")
case_name=$3
shots=$(dirname "$zip")/wine-shots
# Wine's own messages stay out of the game's output.
game_errors=$scratch/wine.txt

export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The Windows processes belong to the prefix's wineserver, not to the wine launcher.
stop_wine()
{
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; fi
}
on_cleanup+=(stop_wine)

require_tools unzip x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm wine wineserver Xvfb \
    xdotool import convert compare

# The zip is named after the version, and unpacks into one folder of that name.
version=$(basename "$zip" .zip)
version=${version#Kestrow-}
mkdir "$scratch/unpacked"
unzip -q "$zip" -d "$scratch/unpacked" || fail "cannot unpack $zip"
top=$(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u | paste -sd' ')
[ "$top" = "Kestrow-$version" ] || fail "the zip unpacks into \"$top\", not one folder Kestrow-$version"
game=$scratch/unpacked/Kestrow-$version
[ -f "$game/Kestrow.exe" ] && [ -f "$game/man.html" ] && [ -f "$game/images/other/splash.png" ] ||
    fail "the zip lacks Kestrow.exe, man.html or images/"
diff -r "$source_dir/sounds" "$game/sounds" >&2 ||
    fail "the zip's sounds/ differs from the source tree's"

# start_wine [WIDTHxHEIGHT] -- an Xvfb of that size with a Wine prefix of the test's own, made
# from the one tests/wine_prefix.sh set up in $KESTROW_WINE_PREFIX: its files linked where the file
# system allows, and the registry, which Wine rewrites in place, copied.
start_wine()
{
    local template=${KESTROW_WINE_PREFIX:-}
    start_xvfb "$@"
    [ -f "$template/system.reg" ] ||
        fail "no Wine prefix in \$KESTROW_WINE_PREFIX (\"$template\"); tests/wine_prefix.sh makes one"
    cp -al "$template" "$WINEPREFIX" 2>/dev/null ||
        { rm -rf "$WINEPREFIX" && cp -a "$template" "$WINEPREFIX"; } ||
        fail "cannot copy the Wine prefix $template"
    local registry
    for registry in "$template"/*.reg; do
        cp --remove-destination "$registry" "$WINEPREFIX/" || fail "cannot copy $registry"
    done
}

# start_game FOLDER [OPTION...] -- runs the game in FOLDER under Wine; what it writes to standard
# output lands in out.txt.
start_game()
{
    local folder=$1
    shift
    run_game "$folder" wine Kestrow.exe "$@"
}

# expect_title [PICTURE] -- the title picture, or the one given.
expect_title()
{
    mkdir -p "$shots"
    expect_window_picture "$window" "${1:-$source_dir/images/other/splash.png}" \
        "$shots/$case_name.png" 10
}

case "$case_name" in
imports)
    # Only DLLs that come with Windows: SDL, the C++ runtime and the threads library are inside.
    dlls=$(x86_64-w64-mingw32-objdump -p "$game/Kestrow.exe" | sed -n 's/^\s*DLL Name: //p')
    [ -n "$dlls" ] || fail "objdump found no imported DLLs"
    echo "imports:" $dlls
    system='kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|winmm|version'
    system="^($system|setupapi|cfgmgr32)\.dll\$"
    foreign=$(echo "$dlls" | grep -viE "$system") || true
    [ -z "$foreign" ] || fail "Kestrow.exe imports DLLs Windows does not have: $foreign"
    # rand and srand are the program's own, so that a recording builds the levels it did on Linux.
    crt_rand=$(x86_64-w64-mingw32-objdump -p "$game/Kestrow.exe" |
        awk '$NF == "rand" || $NF == "srand" { print $NF }')
    [ -z "$crt_rand" ] || fail "Kestrow.exe takes" $crt_rand "from the C library"
    ;;
stripped)
    # The zip's program has no symbols; the one left in the build folder keeps them.
    symbols()
    {
        { x86_64-w64-mingw32-nm "$1" 2>/dev/null || true; } | wc -l
    }
    kept=$(dirname "$zip")/Kestrow.exe
    [ -f "$kept" ] || fail "no Kestrow.exe with its symbols beside $zip"
    [ "$(symbols "$kept")" -gt 0 ] || fail "the Kestrow.exe beside the zip has no symbols"
    shipped=$(symbols "$game/Kestrow.exe")
    [ "$shipped" -eq 0 ] || fail "the zip's Kestrow.exe carries $shipped symbols"
    x86_64-w64-mingw32-objdump -h "$game/Kestrow.exe" | grep -q '\.debug' &&
        fail "the zip's Kestrow.exe carries debugging sections"
    echo "Kestrow.exe: $(stat -c %s "$game/Kestrow.exe") bytes in the zip," \
        "$(stat -c %s "$kept") with its symbols"
    ;;
decoder)
    # The pictures decode through libspng, linked in; SDL2_image is not.
    kept=$(dirname "$zip")/Kestrow.exe
    symbols=$(x86_64-w64-mingw32-nm "$kept") || fail "nm cannot read $kept"
    grep -q ' spng_decode_image$' <<<"$symbols" || fail "Kestrow.exe has no libspng"
    image=$(grep -E ' (IMG_[A-Za-z_]+|stbi_[a-z_]+)$' <<<"$symbols" | head -n 3) || true
    [ -z "$image" ] || fail "Kestrow.exe carries SDL2_image:" $image
    ;;
resources)
    # What Explorer shows of the program: the game's icon at Windows' sizes, the version, and the
    # manifest that makes it DPI-aware.
    require_tools wrestool icotool xmllint python3
    exe=$game/Kestrow.exe
    wrestool -l "$exe" >"$scratch/resources.txt" 2>&1 || fail "wrestool cannot read Kestrow.exe"
    cat "$scratch/resources.txt"
    for type in 3:icon 14:group_icon 16:version 24:manifest; do
        grep -q -- "--type=${type%%:*} " "$scratch/resources.txt" ||
            fail "Kestrow.exe has no ${type#*:} resource"
    done
    wrestool -x -t14 -o "$scratch/kestrow.ico" "$exe" || fail "wrestool cannot take out the icon"
    sizes=$(icotool -l "$scratch/kestrow.ico" |
        sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | paste -sd' ')
    [ "$sizes" = "16x16 24x24 32x32 48x48 256x256" ] || fail "the icon's sizes are $sizes"
    wrestool -x --raw -t16 "$exe" >"$scratch/version.res" || fail "wrestool cannot take out the version"
    python3 - "$scratch/version.res" "$version" <<'END' || fail "the version resource does not say $version"
import struct, sys
data, version = open(sys.argv[1], "rb").read(), sys.argv[2]
# VS_FIXEDFILEINFO, after its signature: the file's and the product's version, two words each.
at = data.index(struct.pack("<I", 0xFEEF04BD))
file_ms, file_ls, product_ms, product_ls = struct.unpack("<4I", data[at + 8:at + 24])
numbers = "%d.%d.%d.%d"
for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)):
    found = numbers % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    assert found == version + ".0", found
# The strings: each name after its header's three words, its padding, then its value.
words = [word for word in data.decode("utf-16-le", "replace").split("\0") if word]
for name, value in (("FileVersion", version), ("ProductVersion", version),
                    ("OriginalFilename", "Kestrow.exe")):
    at = [i for i, word in enumerate(words) if word.endswith("\x01" + name)]
    assert at and words[at[0] + 1] == value, name
END
    wrestool -x --raw -t24 "$exe" >"$scratch/manifest.xml" || fail "wrestool cannot take out the manifest"
    xmllint --noout "$scratch/manifest.xml" || fail "the manifest is not well-formed XML"
    aware=$(xmllint --xpath 'string(//*[local-name()="dpiAware"])' "$scratch/manifest.xml")
    [ "$aware" = true ] || fail "the manifest's dpiAware is \"$aware\", not true"
    ;;
title)
    start_wine
    start_game "$game"
    wait_for_window "Brattle application" 60
    expect_title
    # A GUI program: without an error no console window opens.
    xdotool search --name '^Console$' >/dev/null && fail "a console window opened without an error"
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 20
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    # --version prints the version the zip is named after, also in a console window titled
    # Kestrow, which waits for a key.
    start_game "$game" --version
    for _ in $(seq 300); do
        kill -0 "$game_pid" 2>/dev/null || break
        console=$(xdotool search --name '^Kestrow$' 2>/dev/null | head -1) &&
            xdotool key --window "$console" Return 2>/dev/null || true
        sleep 0.1
    done
    wait_game 20 "--version"
    # Windows ends the line with \r\n.
    tr -d '\r' <"$scratch/out.txt" | grep -qx "Kestrow $version" ||
        fail "--version printed \"$(head -c 200 "$scratch/out.txt")\", not \"Kestrow $version\""
    [ "$status" -eq 0 ] || fail "--version ended with status $status, not 0"
    ;;
missing-picture)
    rm "$game/images/other/win.png"
    start_wine
    start_game "$game"
    # The error opens the console; it stays until a key is pressed in it.
    wait_for_window Console 60
    for _ in $(seq 100); do
        grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" && break
        sleep 0.1
    done
    grep -q '^Exception caught: .*images/other/win\.png' "$scratch/out.txt" ||
        fail "no line \"Exception caught: \" naming images/other/win.png"
    kill -0 "$game_pid" 2>/dev/null || fail "the game did not wait for a key in the console"
    # xdotool may report a bogus input focus under Xvfb without a window manager.
    xdotool key --window "$window" Return 2>/dev/null || true
    wait_game 20
    [ "$status" -eq 255 ] || fail "a missing picture ended the game with status $status, not 255"
    ;;
golden)
    # Recorded on Linux, each game must build the same levels and play every turn alike here.
    shift 3
    [ $# -gt 0 ] || fail "no golden game named"
    start_wine
    for recorded in "$@"; do
        cp "$source_dir/tests/golden/$recorded.rec" "$game/" ||
            fail "no golden game $recorded in $source_dir/tests/golden"
        start_game "$game" --play "$recorded.rec" --fast
        wait_game 60 "starting to play $recorded"
        [ "$status" -eq 0 ] || fail "$recorded ended with status $status, not 0"
        echo "$recorded: every turn as recorded"
    done
    ;;
pictures)
    # The game's first line on standard output for each file, as the table expects: the same as
    # on Linux and in the browser. "loads" is the title shown with nothing said, and Q ending it.
    first=$4 every=$5 cases=$scratch/cases
    python3 -B "$source_dir/tests/pictures/make_cases.py" "$cases" "$source_dir" ||
        fail "make_cases.py could not write the table"
    picture=$(cd "$source_dir/tests/pictures" &&
        python3 -B -c 'import make_cases; print(make_cases.PICTURE)')
    [ -f "$game/$picture" ] || fail "the game has no picture $picture"
    start_wine
    row=0 tried=0
    # A row that loads ends with the digest of its pixels, which only the Linux test reads.
    while IFS=$'\t' read -r name expected _; do
        row=$((row + 1))
        [ "$row" -ge "$first" ] && [ $(((row - first) % every)) -eq 0 ] || continue
        tried=$((tried + 1))
        case_name="pictures: $name"
        cp "$cases/$name.png" "$game/$picture" || fail "no picture for $name"
        start_game "$game"
        if [ "$expected" = loads ]; then
            wait_for_window "Brattle application" 60
            # The title picture shows unless the file stands in for it.
            if [ "$picture" != images/other/splash.png ]; then expect_title; fi
            xdotool key --window "$window" q 2>/dev/null || true
            wait_game 20
            [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
            [ ! -s "$scratch/out.txt" ] || fail "the game said something"
        else
            # The error opens the console; it stays until a key is pressed in it.
            wait_for_window Console 60
            for _ in $(seq 100); do
                [ -s "$scratch/out.txt" ] && break
                sleep 0.1
            done
            said=$(head -n 1 "$scratch/out.txt" | tr -d '\r')
            [ "$said" = "$expected" ] || fail "the first line is \"$said\", not \"$expected\""
            xdotool key --window "$window" Return 2>/dev/null || true
            wait_game 20
            [ "$status" -eq 255 ] || fail "the game ended with status $status, not 255"
        fi
        echo "$name: $expected"
    done <"$cases/cases.tsv"
    case_name=pictures
    [ "$tried" -gt 0 ] || fail "no row $first in the table"
    ;;
resize)
    # Room for the window at twice its size.
    start_wine 2048x1536
    start_game "$game"
    wait_for_window "Brattle application" 60
    expect_title
    xdotool windowsize "$window" 1280 960
    convert "$source_dir/images/other/splash.png" -scale 200% "$scratch/splash-2x.png" ||
        fail "cannot scale splash.png"
    expect_title "$scratch/splash-2x.png"
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 20
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
display-scale)
    # A display set to 200 %: the DPI-aware program opens its window twice the frame's size.
    require_tools xwininfo
    start_wine 2048x1536
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null ||
        fail "cannot set the display's scale in the Wine prefix"
    start_game "$game"
    wait_for_window "Brattle application" 60
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END {
        print w "x" h }')
    [ "$size" = 1280x960 ] || fail "at 200 % the window opened at $size, not 1280x960"
    convert "$source_dir/images/other/splash.png" -scale 200% "$scratch/splash-2x.png" ||
        fail "cannot scale splash.png"
    expect_title "$scratch/splash-2x.png"
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 20
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
filled)
    # A laptop's screen: the frame as high as the window, bars at the sides, the nearest pixels.
    start_wine 2048x1536
    start_game "$game"
    wait_for_window "Brattle application" 60
    expect_title
    xdotool windowsize "$window" 1366 768
    convert -size 1366x768 xc:black \( "$source_dir/images/other/splash.png" -filter point \
        -resize '1024x768!' \) -geometry +171+0 -composite "$scratch/splash-filled.png" ||
        fail "cannot scale splash.png"
    expect_title "$scratch/splash-filled.png"
    xdotool key --window "$window" q 2>/dev/null || true
    wait_game 20
    [ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
    ;;
manual)
    # C hands the manual to the command interpreter, which opens it with the program registered
    # for .html: here one that leaves a copy of the file it was given.
    start_wine
    opened=$WINEPREFIX/drive_c/opened.html
    wine reg add 'HKCR\.html' /ve /d KestrowTestPage /f >/dev/null &&
        wine reg add 'HKCR\KestrowTestPage\shell\open\command' /ve \
            /d 'C:\windows\system32\cmd.exe /c copy "%1" C:\opened.html' /f >/dev/null ||
        fail "cannot register a program for .html in the Wine prefix"
    start_game "$game"
    wait_for_window "Brattle application" 60
    expect_title
    xdotool key --window "$window" c 2>/dev/null || true
    for _ in $(seq 300); do
        [ -s "$opened" ] && break
        sleep 0.1
    done
    [ -s "$opened" ] || fail "C opened nothing with the program registered for .html" \
        "(the game said: $(tr -d '\r' <"$scratch/out.txt" | head -c 300))"
    cmp -s "$opened" "$game/man.html" || fail "C opened another file than man.html"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended when C opened the manual"
    close_window "$window"
    wait_game 20
    [ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
    ;;
*)
    fail "unknown case; expected imports, stripped, decoder, resources, title, missing-picture," \
        "resize, display-scale, manual, filled, golden or pictures"
    ;;
esac
echo "ok ($case_name)"
