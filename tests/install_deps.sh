#!/usr/bin/env bash
# install_deps.sh -- tools/install-deps against stand-ins for apt-get, dpkg-query and sudo
# Usage: install_deps.sh <source dir> lock|error|installed|libraries|user
#   lock       the package lists' lock is held once: it waits, then installs the Play step's
#              packages, waiting for dpkg
#   error      any other failure of apt-get update ends it at once with apt's message
#   installed  nothing is missing: apt is not called at all
#   libraries  "windows", "web" and "test" build the libraries of the Windows program, of the
#              browser's or of both, through stand-ins for tools/build-windows and tools/build-web
#   user       a user who is not root, on a system without sudo: with nothing missing it goes on
#              without asking for root; with packages missing it names them and asks for root,
#              calling apt for nothing
# The stand-ins come first on PATH, so nothing is installed and no root is needed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/scratch_lib.sh"

source_dir=$(realpath "$1")
case_name=$2

fail()
{
    echo "FAIL ($case_name): $*" >&2
    echo "--- install-deps said:" >&2
    cat "$scratch/out.txt" >&2
    echo "--- apt-get was called with:" >&2
    cat "$scratch/calls.txt" >&2 2>/dev/null || true
    exit 1
}

mkdir "$scratch/bin"
: >"$scratch/calls.txt"
# Every package reads as installed in the "installed" and "libraries" cases.
if [ "$case_name" = installed ] || [ "$case_name" = libraries ]; then
    printf '#!/bin/sh\nprintf "install ok installed"\n' >"$scratch/bin/dpkg-query"
else
    printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
fi
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/bin/sudo"
cat >"$scratch/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$scratch/calls.txt"
case "$case_name \$*" in
"lock update")
    # Held on the first try only.
    [ -f "$scratch/held" ] && exit 0
    : >"$scratch/held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
    ;;
"error update")
    echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" >&2
    exit 100
    ;;
esac
exit 0
EOF
chmod +x "$scratch/bin/"*

if [ "$case_name" = user ]; then
    # Only the commands install-deps runs, with no sudo among them, and an id that is not root's.
    mkdir "$scratch/user"
    for tool in bash env grep dirname mktemp rm cat sed sleep; do
        ln -s "$(command -v "$tool")" "$scratch/user/$tool"
    done
    cp "$scratch/bin/apt-get" "$scratch/user/"
    printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(player)"\n' >"$scratch/user/id"
    for installed in yes no; do
        if [ "$installed" = yes ]; then
            printf '#!/bin/sh\nprintf "install ok installed"\n' >"$scratch/user/dpkg-query"
        else
            printf '#!/bin/sh\n[ "$3" = libspng-dev ] || printf "install ok installed"\n' \
                >"$scratch/user/dpkg-query"
        fi
        chmod +x "$scratch/user/id" "$scratch/user/dpkg-query"
        status=0
        PATH="$scratch/user" "$source_dir/tools/install-deps" >"$scratch/out.txt" 2>&1 ||
            status=$?
        [ ! -s "$scratch/calls.txt" ] || fail "apt-get ran for a user without root"
        if [ "$installed" = yes ]; then
            [ "$status" -eq 0 ] || fail "with nothing missing it ended with status $status"
        else
            [ "$status" -ne 0 ] || fail "with libspng-dev missing and no root it succeeded"
            grep -q 'install libspng-dev, run it as root' "$scratch/out.txt" ||
                fail "it did not name the missing package and ask for root"
        fi
    done
    echo "ok ($case_name)"
    exit 0
fi

if [ "$case_name" = libraries ]; then
    # A copy of the script beside stand-ins for the build scripts it runs from its own folder.
    mkdir "$scratch/tools"
    cp "$source_dir/tools/install-deps" "$scratch/tools/"
    for script in build-windows build-web; do
        printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$script" "$scratch/builds.txt" \
            >"$scratch/tools/$script"
        chmod +x "$scratch/tools/$script"
    done
    for what in "windows:build-windows --libraries" "web:build-web --libraries" \
        "test:build-windows --libraries,build-web --libraries"; do
        : >"$scratch/builds.txt"
        PATH="$scratch/bin:$PATH" "$scratch/tools/install-deps" "${what%%:*}" \
            >"$scratch/out.txt" 2>&1 || fail "install-deps ${what%%:*} failed"
        built=$(paste -sd, "$scratch/builds.txt")
        [ "$built" = "${what#*:}" ] ||
            fail "install-deps ${what%%:*} ran \"$built\", not \"${what#*:}\""
    done
    echo "ok ($case_name)"
    exit 0
fi

status=0
PATH="$scratch/bin:$PATH" "$source_dir/tools/install-deps" >"$scratch/out.txt" 2>&1 || status=$?
updates=$(grep -c '^update' "$scratch/calls.txt" || true)
installs=$(grep '^-o DPkg::Lock::Timeout=[0-9]* install ' "$scratch/calls.txt" || true)

case "$case_name" in
lock)
    [ "$status" -eq 0 ] || fail "it ended with status $status"
    grep -q 'process 4242 (apt-get); waiting for it' "$scratch/out.txt" ||
        fail "it did not say whose lock it waits for"
    [ "$updates" -eq 2 ] || fail "apt-get update ran $updates times, not twice"
    [ -n "$installs" ] || fail "apt-get install was not told to wait for dpkg's lock"
    timeout=$(sed -n 's/^-o DPkg::Lock::Timeout=\([0-9]*\) .*/\1/p' <<<"$installs")
    [ "$timeout" -ge 60 ] || fail "apt-get install waits only $timeout s for dpkg's lock"
    # The Play step's own packages: C on the title screen needs xdg-open.
    [[ " $installs " == *" xdg-utils "* ]] || fail "the Play step does not install xdg-utils"
    ;;
error)
    [ "$status" -ne 0 ] || fail "a failed apt-get update did not fail install-deps"
    grep -q 'Failed to fetch' "$scratch/out.txt" || fail "apt's message was not shown"
    [ "$updates" -eq 1 ] || fail "apt-get update ran $updates times for an error that is no lock"
    [ -z "$installs" ] || fail "it installed after apt-get update failed"
    ;;
installed)
    [ "$status" -eq 0 ] || fail "it ended with status $status"
    [ ! -s "$scratch/calls.txt" ] || fail "apt-get ran with everything installed"
    ;;
*)
    fail "unknown case; expected lock, error, installed or libraries"
    ;;
esac
echo "ok ($case_name)"
