# sdl_sources.sh -- Debian's SDL2 and SDL2_image source packages, fetched into a cache folder
# Sourced by the build scripts that compile SDL for another platform.

# Finds the newest versions (sets sdl_version and image_version) through apt state of our own
# under $1: the system's lists hold no deb-src entries, and pointing apt at another sources list
# alone would make it drop the system's lists.
sdl_sources_find()
{
    local cache=$1
    local apt_dir=$cache/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" \
        "$cache/sources"
    cat >"$apt_dir/sources.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    sdl_apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.sources"
                     -o "Dir::Etc::SourceParts=$apt_dir/parts"
                     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get "${sdl_apt_options[@]}" -qq update
    sdl_version=$(sdl_source_version libsdl2)
    image_version=$(sdl_source_version libsdl2-image)
    if [ -z "$sdl_version" ] || [ -z "$image_version" ]; then
        echo "no SDL2 source packages found" >&2
        return 1
    fi
}

sdl_source_version()
{
    apt-cache "${sdl_apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# Downloads the packages found by sdl_sources_find into $1/sources (once) and unpacks them into
# $2/sdl2 and $2/image.
sdl_sources_unpack()
{
    local cache=$1 work=$2
    (cd "$cache/sources" && apt-get "${sdl_apt_options[@]}" -qq source --download-only \
        "libsdl2=$sdl_version" "libsdl2-image=$image_version")
    dpkg-source --no-check -x "$cache/sources/libsdl2_${sdl_version#*:}.dsc" "$work/sdl2" \
        >/dev/null
    dpkg-source --no-check -x "$cache/sources/libsdl2-image_${image_version#*:}.dsc" \
        "$work/image" >/dev/null
}
