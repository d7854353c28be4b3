// bench_mixer.cpp -- the mixer's share of a core while eight sounds play, and the cue table's cost
// in a frame of play
//
// The mixer fills the device's buffer of 512 samples (23 ms at 22,050 Hz) with every voice busy;
// the counter core_percent is the time that takes against the buffer's own length, as a share of
// one core. The frame benchmark hears a busy frame's draws, some three hundred pictures, through
// the cue table, as the layer does with every frame shown; its counter is that share against a
// frame at the fastest pace the game has, 16 frames in about 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gamelib/cues.h"
#include "gamelib/gamelib.h"
#include "gamelib/journal.h"
#include "gamelib/mixer.h"

namespace {

constexpr int BUFFER_FRAMES = 512;
constexpr double BUFFER_SECONDS = static_cast<double>(BUFFER_FRAMES) / mixer::RATE;
constexpr double FRAME_SECONDS = 0.1 / 16;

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

// A table like the game's: flashes with their vehicles behind, explosions, banners, numbers.
const char *const VEHICLES[] = {"tank.png", "enemy.png", nullptr};
const char *const STAGES[] = {"boom1.png", "boom2.png", "boom3.png", nullptr};
const CL_SoundCue CUES[] = {
    {"flashup.png", "shot.wav", nullptr, VEHICLES, 0, 32, nullptr},
    {"flashdown.png", "shot.wav", nullptr, VEHICLES, 0, -32, nullptr},
    {"flashleft.png", "shot.wav", nullptr, VEHICLES, 32, 0, nullptr},
    {"flashright.png", "shot.wav", nullptr, VEHICLES, -32, 0, nullptr},
    {"boom0.png", "boom.wav", STAGES, nullptr, 0, 0, nullptr},
    {"win.png", "win.wav", nullptr, nullptr, 0, 0, nullptr},
    {"num1.png", "level.wav", nullptr, nullptr, 0, 0, nullptr},
};
const struct Register {
    Register() { CL_SoundProvider::register_cues(CUES, 7, "faster.wav", "slower.wav"); }
} registerCues;

void HearABusyFrame(benchmark::State &state)
{
    struct Draw {
        unsigned name;
        int x, y;
    };
    std::vector<Draw> frame;
    const unsigned ground = journal::pictureName("ground.png");
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            frame.push_back({ground, x * 32, y * 32});
    frame.push_back({journal::pictureName("num1.png"), 64, 0});
    for (int i = 0; i < 10; ++i) {
        frame.push_back({journal::pictureName("flashup.png"), i * 64, 128});
        frame.push_back({journal::pictureName("enemy.png"), i * 64, 160});
        frame.push_back({journal::pictureName("boom0.png"), i * 64, 320});
    }
    cues::Detector detector(20);
    std::vector<int> started;
    started.reserve(64);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        for (const Draw &draw : frame)
            detector.drawn(draw.name, draw.x, draw.y);
        started.clear();
        detector.presented(started);
        benchmark::DoNotOptimize(started.data());
    }
    state.counters["core_percent"] = sharePercent(state, start, FRAME_SECONDS);
}
BENCHMARK(HearABusyFrame);

}  // namespace

BENCHMARK_MAIN();
