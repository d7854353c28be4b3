#!/usr/bin/env bash
# wine_prefix.sh -- sets up the Wine prefix every Wine test starts from: Wine takes some ten
# seconds and six of a core to set one up, which each test would otherwise spend again
# Usage: wine_prefix.sh <folder>   (made anew each time, so a prefix of an older Wine is not kept)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb_lib.sh"

template=$(realpath -m "$1")
export WINEPREFIX=$template.new WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop_wine()
{
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null; fi
    rm -rf "$template.new"
}
on_cleanup+=(stop_wine)

require_tools wine wineboot wineserver Xvfb
mkdir -p "$(dirname "$template")"
rm -rf "$template" "$template.new"
start_xvfb
wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up a Wine prefix"
# The prefix's server writes the registry out as it ends.
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || fail "wineboot left no registry in $WINEPREFIX"
mv "$WINEPREFIX" "$template"
echo "Wine prefix set up in $template"
