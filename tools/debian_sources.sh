# debian_sources.sh -- Debian's source packages of the libraries built for another platform
# Sourced by the build scripts that compile SDL2, zlib and libspng (and SDL2_image for the
# browser's benchmark) for Windows or the browser.

# Finds the newest version of each library through apt state of our own under $1 (sets
# sdl_version, image_version, zlib_version and spng_version): the system's
# lists hold no deb-src entries, and pointing apt at another sources list alone would make it drop
# the system's lists.
debian_sources_find()
{
    local cache=$1
    local apt_dir=$cache/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" \
        "$cache/sources"
    cat >"$apt_dir/sources.sources" <<'END'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
END
    debian_apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.sources"
                        -o "Dir::Etc::SourceParts=$apt_dir/parts"
                        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get "${debian_apt_options[@]}" -qq update
    sdl_version=$(debian_source_version libsdl2)
    image_version=$(debian_source_version libsdl2-image)
    zlib_version=$(debian_source_version zlib)
    spng_version=$(debian_source_version libspng)
    if [ -z "$sdl_version" ] || [ -z "$image_version" ] || [ -z "$zlib_version" ] ||
        [ -z "$spng_version" ]; then
        echo "no source packages found for SDL2, SDL2_image, zlib or libspng" >&2
        return 1
    fi
}

debian_source_version()
{
    apt-cache "${debian_apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V |
        tail -n 1
}

# debian_source_unpack CACHE WORK PACKAGE VERSION FOLDER -- downloads a source package found by
# debian_sources_find into CACHE/sources (once) and unpacks it into WORK/FOLDER.
debian_source_unpack()
{
    local cache=$1 work=$2 package=$3 version=$4 folder=$5
    # The file names leave out the version's epoch.
    local dsc=$cache/sources/${package}_${version#*:}.dsc
    [ -f "$dsc" ] || (cd "$cache/sources" && apt-get "${debian_apt_options[@]}" -qq source \
        --download-only "$package=$version")
    dpkg-source --no-check -x "$dsc" "$work/$folder" >/dev/null
}
