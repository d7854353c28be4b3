#!/usr/bin/env bash
# sounds_made.sh -- tools/make_sounds.py run afresh writes exactly the committed sounds and pictures
# Usage: sounds_made.sh <source dir>
# The game ships the committed files and the mixer's stored digests depend on their bytes, so a
# change to the script must come with the files it writes, and the files with their script.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/scratch_lib.sh"

source_dir=$(realpath "$1")
fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

/usr/bin/python3 "$source_dir/tools/make_sounds.py" "$scratch" ||
    fail "tools/make_sounds.py failed"
for folder in sounds docs/sounds; do
    diff <(cd "$source_dir/$folder" && find . -type f | sort) \
        <(cd "$scratch/$folder" && find . -type f | sort) >&2 ||
        fail "the script writes other files in $folder/ than are committed (< committed, > made)"
    while read -r file; do
        cmp -s "$source_dir/$folder/$file" "$scratch/$folder/$file" ||
            fail "$folder/${file#./} differs from what the script writes now"
    done < <(cd "$source_dir/$folder" && find . -type f | sort)
done
echo "ok: $(find "$scratch" -type f | wc -l) files as committed"
