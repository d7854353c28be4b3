// bench_mixer.cpp -- the mixer's share of a core while eight sounds play
//
// The mixer fills the device's buffer of 512 samples (23 ms at 22,050 Hz) with every voice busy;
// the counter core_percent is the time that takes against the buffer's own length, as a share of
// one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gamelib/mixer.h"

namespace {

constexpr int BUFFER_FRAMES = 512;
constexpr double BUFFER_SECONDS = static_cast<double>(BUFFER_FRAMES) / mixer::RATE;

using Clock = std::chrono::steady_clock;

// The time an iteration took, as a share of one core given every period seconds.
double sharePercent(const benchmark::State &state, Clock::time_point start, double period)
{
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return 100 * seconds / (static_cast<double>(state.iterations()) * period);
}

void MixEightVoices(benchmark::State &state)
{
    // Sounds of a second, loud enough that their sum is bent.
    std::vector<std::vector<std::int16_t>> sounds;
    for (int voice = 0; voice < mixer::VOICES; ++voice) {
        sounds.emplace_back(mixer::RATE);
        for (int i = 0; i < mixer::RATE; ++i)
            sounds.back()[i] = static_cast<std::int16_t>((i * (voice + 3) * 37) % 16000 - 8000);
    }
    mixer::Mixer mixed;
    std::int16_t buffer[BUFFER_FRAMES];
    int filled = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // Every voice busy all the time: each sound starts again as it ends.
        if (filled++ % (mixer::RATE / BUFFER_FRAMES) == 0)
            for (const std::vector<std::int16_t> &sound : sounds)
                mixed.start(sound.data(), static_cast<int>(sound.size()));
        mixed.mix(buffer, BUFFER_FRAMES);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["core_percent"] = sharePercent(state, start, BUFFER_SECONDS);
}
BENCHMARK(MixEightVoices);

}  // namespace

BENCHMARK_MAIN();
