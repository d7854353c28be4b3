#!/usr/bin/env bash
# with_xvfb.sh -- runs a command with DISPLAY set to an Xvfb of its own, stopped afterwards
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/xvfb_lib.sh"
start_xvfb
"$@"
