#!/usr/bin/env bash
# measure.sh -- builds for release and runs every benchmark: the frame figures, then start-up,
# memory, key answer and idle load against the plain SDL2 program, the peak memory at window
# factors 1 and 3, the pace of playback, and the delay from a shot's flash to its first sample
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTROW_TESTS=OFF -DKESTROW_BENCHMARKS=ON \
  >/dev/null
cmake --build "$build" -j2 >/dev/null
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
bench/with_xvfb.sh "$build/bench/kestrow_bench" "$@"
python3 bench/title_screen.py "$build/kestrow-linux" "$build/bench/plain_sdl" . --runs 20 --idle 10
bash bench/peak_memory.sh "$build/kestrow-linux" 1 3
bash bench/playback_pace.sh "$build/kestrow-linux" "$build/kestrow-replay" . 5
"$build/bench/sound_delay" 2>/dev/null
