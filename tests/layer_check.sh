#!/usr/bin/env bash
# layer_check.sh -- the layer's house kept: no back-end names the recorder, the layer's libraries
# hold none of it (the programs link it in after them), and no file of the layer names the game's
# facts (its name, its picture folder, its window class, the keys the game reads by their meaning)
# Usage: layer_check.sh <source folder> <layer library>...
set -euo pipefail

source_dir=$1
shift
cd "$source_dir"
status=0
# The front tells the watcher; the process entry and the recorder's own files are the program's.
recorder='journal::|watcher::|playback::|"gamelib/(journal|playback|recording|watcher)\.h"'
mapfile -t backends < <(find src/gamelib -name '*.cpp' -o -name '*.h' | sort |
    grep -Ev '/(front\.cpp|watcher\.h|entry\.cpp|journal\.(cpp|h)|playback\.(cpp|h)|recording\.(cpp|h))$')
backends+=(tests/support/fake_gamelib.cpp tests/support/fake_gamelib.h)
if grep -EHn "$recorder" "${backends[@]}"; then
    echo "layer_check: a back-end names the recorder (above)" >&2
    status=1
fi
# The recorder's files and the process entry belong to the program.
mapfile -t layer < <(find src/gamelib -name '*.cpp' -o -name '*.h' | sort |
    grep -Ev '/(entry\.cpp|journal\.(cpp|h)|playback\.(cpp|h)|recording\.(cpp|h)|rand_portable\.cpp)$')
facts='[Kk]estrow|"images"|/images|SDL_SCANCODE_M\b|CL_KEY_(C|P|X|Z)\b'
# The library's key numbers are its own; what a key does is the game's.
if grep -EHn "$facts" "${layer[@]}" | grep -v 'constexpr int CL_KEY_'; then
    echo "layer_check: the layer names a fact of the game's (above)" >&2
    status=1
fi
for library in "$@"; do
    if nm -C --defined-only "$library" | grep -E ' (journal|watcher)::'; then
        echo "layer_check: $library holds the recorder (above)" >&2
        status=1
    fi
done
exit $status
