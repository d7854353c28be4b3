#!/usr/bin/env bash
# with_xvfb.sh -- runs a command with DISPLAY set to an Xvfb of its own, stopped afterwards
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/xvfb_lib.sh"
# Room for a window three times the frame's size.
start_xvfb 2048x1536
"$@"
