#!/usr/bin/env bash
# package_deb.sh -- makes the .deb from a release build, unpacks it and plays its title screen
# Usage: package_deb.sh build <source dir> <work dir>             the release build and the .deb
#        package_deb.sh check <source dir> <work dir> <version>   the .deb checked and played
# The two are two tests, each well within a minute and a half.
# Nothing is installed into the machine: the package is unpacked with dpkg -x and its launcher and
# program are started from that root, from working directories that hold none of the game's files.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

mode=$1
source_dir=$(realpath "$2")
mkdir -p "$3"
work=$(realpath "$3")
version=${4:-}
build="$work/release"
root="$scratch/root"

if [ "$mode" = build ]; then
    require_tools cmake cpack dpkg-shlibdeps
    # The package is made from a release build of its own, never from the tests' build.
    rm -f "$build"/kestrow_*.deb
    cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTROW_TESTS=OFF \
        >"$scratch/build.txt" 2>&1 &&
        cmake --build "$build" -j "$(nproc)" >>"$scratch/build.txt" 2>&1 ||
        { cat "$scratch/build.txt" >&2; fail "the release build failed"; }
    # Hardened, the C library asks more of the code (a fortified system() wants its answer read).
    grep -E 'warning:' "$scratch/build.txt" >&2 && fail "the release build gives these warnings"
    (cd "$build" && cpack -G DEB) >"$scratch/cpack.txt" 2>&1 ||
        { cat "$scratch/cpack.txt" >&2; fail "cpack failed"; }
    echo "ok: $(cd "$build" && ls kestrow_*.deb)"
    exit 0
fi

require_tools dpkg dpkg-deb file desktop-file-validate appstreamcli lintian dpkg-parsechangelog \
    Xvfb xdotool xwininfo import compare convert identify diff cmp xprop python3 man gzip
# The game's version with the package's own revision.
debs=("$build/kestrow_${version}-"*"_$(dpkg --print-architecture).deb")
deb=${debs[0]}
[ "${#debs[@]}" -eq 1 ] && [ -f "$deb" ] ||
    fail "no single kestrow_${version}-REVISION .deb; package_build made:" \
        "$(ls "$build"/*.deb 2>/dev/null)"
package_version=$(dpkg-deb -f "$deb" Version)

# The control fields apt-get install relies on.
[ "$(dpkg-deb -f "$deb" Package)" = kestrow ] || fail "the package is not named kestrow"
[[ "$package_version" =~ ^"$version"-[0-9]+$ ]] ||
    fail "the package's version is \"$package_version\", not $version with a Debian revision"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libspng0; do
    [[ ", $depends" =~ ", $library " || ", $depends," =~ ", $library," ]] ||
        fail "the package does not depend on $library (Depends: $depends)"
done
# The message box's fonts are recommended: Debian's policy has no package depend on a font.
[[ "$depends" != *xfonts* ]] || fail "the package depends on a font package (Depends: $depends)"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ ", $recommends," =~ ", xfonts-base | zenity," && ", $recommends," =~ ", xdg-utils," ]] ||
    fail "the package does not recommend xdg-utils and xfonts-base | zenity" \
        "(Recommends: $recommends)"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' ||
    fail "some files in the package are not owned by root"

# Exactly these files: the program, its launcher, the replay checker, its data (pictures, sounds
# and manual), menu entry, metadata, icons, documents and manual pages.
dpkg -x "$deb" "$root" || fail "dpkg -x could not unpack the package"
data=usr/share/games/kestrow
doc=usr/share/doc/kestrow
man6=usr/share/man/man6
{
    printf '%s\n' usr/games/kestrow usr/games/kestrow-linux usr/games/kestrow-replay \
        "$data/man.html" \
        usr/share/applications/io.kestrow.Kestrow.desktop \
        usr/share/metainfo/io.kestrow.Kestrow.metainfo.xml \
        "$doc/copyright" "$doc/changelog.gz" "$doc/changelog.Debian.gz" "$man6/kestrow.6.gz" "$man6/kestrow-replay.6.gz" \
        "$man6/kestrow-linux.6.gz" usr/share/lintian/overrides/kestrow
    for size in 32 64 128; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/kestrow.png"
    done
    (cd "$source_dir" && find images sounds -type f -printf "$data/%p\n")
} | sort >"$scratch/expected.txt"
(cd "$root" && find . -type f -printf '%P\n' -o -type l -printf '%P\n') | sort >"$scratch/found.txt"
diff "$scratch/expected.txt" "$scratch/found.txt" >&2 ||
    fail "the package's files differ from the list above (< expected, > found)"
(cd "$source_dir" &&
    find images sounds -type f -exec cmp -s {} "$root/$data/{}" \; -o -type f -print) |
    grep . >&2 && fail "these pictures or sounds differ from the source tree's"
cmp -s "$source_dir/man.html" "$root/$data/man.html" || fail "man.html differs from the source's"
[ -x "$root/usr/games/kestrow" ] && [ -x "$root/usr/games/kestrow-linux" ] ||
    fail "the launcher or the program is not executable"
grep -rlF -e "$build" -e "$source_dir" "$root" >&2 && fail "these files name the build's folders"
for size in 32 64 128; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/kestrow.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon has another size"
done
desktop-file-validate "$root/usr/share/applications/io.kestrow.Kestrow.desktop" >&2 ||
    fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.kestrow.Kestrow.metainfo.xml" \
    >"$scratch/appstream.txt" 2>&1 ||
    { cat "$scratch/appstream.txt" >&2; fail "the metainfo is not valid"; }

# The software centres' newest release is this version.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$root/usr/share/metainfo/io.kestrow.Kestrow.metainfo.xml" | head -1)
[ "$release" = "$version" ] || fail "the metainfo's newest release is \"$release\", not $version"

# The documents, compressed as Debian's tools do it: gzip -9n, no time stamp inside.
for gz in "$doc/changelog.gz" "$doc/changelog.Debian.gz" "$man6/kestrow.6.gz" \
    "$man6/kestrow-replay.6.gz"; do
    gzip -t "$root/$gz" || fail "$gz is not a whole gzip file"
    [ "$(od -An -tu4 -j4 -N4 "$root/$gz" | tr -d ' ')" = 0 ] || fail "$gz keeps a time stamp"
done
gzip -dc "$root/$doc/changelog.gz" | cmp -s - "$source_dir/CHANGELOG.md" ||
    fail "changelog.gz, the upstream changelog, is not CHANGELOG.md"
gzip -dc "$root/$doc/changelog.Debian.gz" >"$scratch/changelog.Debian"
[ "$(dpkg-parsechangelog -l "$scratch/changelog.Debian" -S Version)" = "$package_version" ] ||
    fail "changelog.Debian.gz has no entry for $package_version: $(cat "$scratch/changelog.Debian")"
# The copyright file in Debian's machine-readable format: its header, and a stand-alone text for
# every licence a Files paragraph names.
python3 - "$root/$doc/copyright" <<'END' || fail "$doc/copyright is not in Debian's format"
import re, sys
paragraphs = [p for p in re.split(r"\n\s*\n", open(sys.argv[1]).read().strip())]
fields = [dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", p, re.M)) for p in paragraphs]
assert fields[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/"
                                              "copyright-format/1.0"), "no Format line"
files = [f for f in fields[1:] if "Files" in f]
assert files and all(f.get("Copyright") and f.get("License") for f in files), "a Files paragraph"
texts = {f["License"] for f in fields[1:] if "Files" not in f and "License" in f}
named = {f["License"] for f in files}
assert named <= texts, "no text for %s" % (named - texts)
END
[ "$(readlink "$root/$man6/kestrow-linux.6.gz")" = kestrow.6.gz ] ||
    fail "kestrow-linux.6.gz is not a link to kestrow.6.gz, the page that names both"
# lintian, down to its notes, finds no error, no warning and no missing hardening, and nothing
# to say of the manual pages or the copyright file. A tag the package overrides is not shown: each
# override has its reason in the comment above it. lintian's own notes, such as that it runs as
# root, go to standard error.
awk 'NF && !/^#/ && previous !~ /^#/ { print; bad = 1 } { previous = $0 } END { exit bad }' \
    "$root/usr/share/lintian/overrides/kestrow" >&2 || fail "these lintian overrides give no reason"
lintian -I --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian-errors.txt" ||
    [ -s "$scratch/lintian.txt" ] ||
    fail "lintian could not check the package: $(cat "$scratch/lintian-errors.txt")"
cat "$scratch/lintian.txt"
grep -E '^[EW]: |^I: [^ ]+ hardening-|manual-page|manpage|copyright' "$scratch/lintian.txt" >&2 &&
    fail "lintian finds the faults above"
# Each manual page renders without a single warning from groff and names this version.
for page in kestrow kestrow-replay; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$root/$man6/$page.6.gz" \
        >"$scratch/$page.txt" 2>"$scratch/$page-warnings.txt" || fail "man could not show $page.6"
    [ ! -s "$scratch/$page-warnings.txt" ] ||
        fail "$page.6 renders with warnings: $(cat "$scratch/$page-warnings.txt")"
    grep -q "^NAME" "$scratch/$page.txt" && grep -qF "Kestrow $version" "$scratch/$page.txt" ||
        fail "$page.6 has no NAME section or does not name Kestrow $version"
done

# The packaged checker plays a recorded game to the same end as the source tree's record of it.
golden="$source_dir/tests/golden/four-levels"
"$root/usr/games/kestrow-replay" "$golden.rec" >"$scratch/replay.txt" ||
    fail "the packaged kestrow-replay disagrees with $golden.rec: $(tail -3 "$scratch/replay.txt")"
cmp -s "$scratch/replay.txt" "$golden.out" ||
    fail "the packaged kestrow-replay printed other lines than $golden.out"
# The unpacked launcher and the program itself, each started from a folder of its own that holds
# none of the game's files but a player's own images/ (as a home folder the menu starts the game
# from may), with options: both find the data beside the program, open the window twice as large
# and write the recording, named relative to that folder, where they were started.
start_xvfb 1920x1080
convert "$source_dir/images/other/splash.png" -sample 200% "$scratch/splash-2x.png"
# start_scaled FOLDER PROGRAM -- starts PROGRAM --scale 2 --record game.rec from FOLDER and waits
# for the title, checking the window's size.
start_scaled()
{
    mkdir -p "$1/images"
    convert -size 4x3 xc:teal "$1/images/photo.jpg"
    run_game "$1" "$2" --scale 2 --record game.rec
    wait_for_window "Brattle application" 10
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END {
        print w "x" h }')
    [ "$size" = 1280x960 ] || fail "$(basename "$2") --scale 2 opened a window of $size"
    expect_window_picture "$window" "$scratch/splash-2x.png" "$work/package-title.png" 5
}
# expect_recording FOLDER -- the game has ended; its recording is in FOLDER and plays back.
expect_recording()
{
    [ -f "$1/game.rec" ] || fail "no game.rec in the folder the game was started from" \
        "($(find "$root" -name game.rec))"
    "$root/usr/games/kestrow-replay" "$1/game.rec" >"$scratch/replay.txt" ||
        fail "the packaged kestrow-replay refused $1/game.rec: $(tail -3 "$scratch/replay.txt")"
}
start_scaled "$scratch/from-launcher" "$root/usr/games/kestrow"
close_window "$window"
wait_game 20 "the window was closed"
[ "$status" -eq 0 ] || fail "closing the window ended the game with status $status, not 0"
expect_recording "$scratch/from-launcher"
start_scaled "$scratch/from-program" "$root/usr/games/kestrow-linux"
# The menu entry's StartupWMClass names the window's class; the window has the game's icon.
class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/io.kestrow.Kestrow.desktop")
xprop -id "$window" WM_CLASS | grep -qF "= \"$class\", \"$class\"" ||
    fail "the window's class is not the menu entry's \"$class\": $(xprop -id "$window" WM_CLASS)"
xprop -id "$window" -notype 32c _NET_WM_ICON >"$scratch/icon.txt"
grep -q '= 64, 64, ' "$scratch/icon.txt" || fail "the window has no 64 x 64 icon"
# xdotool may complain that the window is gone before it sends the key's release.
xdotool key --window "$window" q 2>/dev/null || true
wait_game 20 Q
[ "$status" -eq 0 ] || fail "Q ended the game with status $status, not 0"
expect_recording "$scratch/from-program"
echo "ok: $(basename "$deb") (Depends: $depends; Recommends: $recommends)"
