# scratch_lib.sh -- sourced by the test scripts: a scratch folder that goes however the script ends
# Sets scratch. At exit, and on TERM or INT, the functions a script adds to on_cleanup run, the
# last added first, and the folder goes. ctest ends a test that runs past its time limit with
# SIGKILL, which no trap sees: a watcher in a session of its own removes the folder then, once the
# script is gone (the processes the script started are killed with it).

command -v setsid >/dev/null || { echo "FAIL: setsid is not installed (util-linux)" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrow-test.XXXXXX")
setsid -f sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; rm -rf "$2"' \
    scratch-watch "$$" "$scratch" </dev/null >/dev/null 2>&1
on_cleanup=()

scratch_cleanup()
{
    local i
    for ((i = ${#on_cleanup[@]} - 1; i >= 0; i--)); do
        "${on_cleanup[i]}" || true
    done
    rm -rf "$scratch"
}
trap scratch_cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
