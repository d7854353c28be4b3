// bench_frame.cpp -- a fixed busy level-14 frame through the SDL2 back-end, against a memcpy
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "assets.h"
#include "gamestate.h"
#include "render.h"
#include "test_support.h"

namespace {

constexpr size_t FRAMEBYTES = size_t(SCREENWIDTH) * SCREENHEIGHT * 4;

BattlefieldArrays field;

std::vector<unsigned char> source(FRAMEBYTES, 1), target(FRAMEBYTES);
double memcpyNanoseconds = 0;  // one frame's memcpy, the unit every frame figure is given in

using Clock = std::chrono::steady_clock;

void copy(std::vector<unsigned char> &to, const std::vector<unsigned char> &from)
{
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

void copyFrame() { copy(target, source); }

// The mean of many copies of that many bytes, measured before the frames so that each ratio has
// its own unit.
double measureMemcpy(size_t bytes)
{
    const int copies = int(2000 * FRAMEBYTES / bytes);
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (int i = 0; i < copies / 20; ++i)
        copy(to, from);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < copies; ++i)
        copy(to, from);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / copies;
}

int count(PositionList list)
{
    int n = 0;
    while (list[n][0] != 0)
        ++n;
    return n;
}

// The busy scene every run measures, "level 14, seed 14": level 14's terrain and its 15 enemy
// tanks and 3 smart enemies, placed from a fixed seed rather than the clock, with shells in
// flight, shots being fired and explosions on the first empty cells of the middle rows.
constexpr unsigned SCENE_SEED = 14;
constexpr int SCENE_ENEMY_TANKS = 15;
constexpr int SCENE_SMART_ENEMIES = 3;

void placeSeeded(std::mt19937 &random, int count, int base)
{
    while (count > 0) {
        int x = 1 + int(random() % (GRIDX - 2)), y = 1 + int(random() % (GRIDY - 2));
        if (field.locations[y][x] == EMPTY) {
            field.locations[y][x] = base + int(random() % 4);
            --count;
        }
    }
}

void buildBusyLevel()
{
    std::mt19937 random(SCENE_SEED);
    level = 14;
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            field.ground[y][x] = int(random() % TERRAINVALUES);
    setLocations(field.locations, field.ground, level);
    // Take away the enemies the clock placed; the seed places them.
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            if ((field.locations[y][x] >= ENEMYTANK && field.locations[y][x] < SHELL) ||
                field.locations[y][x] >= ENEMYSMART)
                field.locations[y][x] = EMPTY;
    placeSeeded(random, SCENE_ENEMY_TANKS, ENEMYTANK);
    placeSeeded(random, SCENE_SMART_ENEMIES, ENEMYSMART);
    const int extras[] = {SHELL,     SHELL + 1,     SHELL + 2,     SHELL + 3, SHELL,     SHELL + 3,
                          FIRESHELL, FIRESHELL + 1, FIRESHELL + 3, EXPLOSION, EXPLOSION, EXPLOSION};
    size_t placed = 0;
    for (int y = 3; y < GRIDY - 1 && placed < sizeof extras / sizeof extras[0]; y += 2)
        for (int x = 2; x < GRIDX - 2 && placed < sizeof extras / sizeof extras[0]; x += 3)
            if (field.locations[y][x] == EMPTY)
                field.locations[y][x] = extras[placed++];
    determinePositions(field);
    std::printf("scene \"level 14, seed %u\": %d enemy tanks, %d smart enemies, %d shells, "
                "%d explosions\n",
                SCENE_SEED, count(field.enemyTankPositions), count(field.enemySmartPositions),
                count(field.shellPositions) + count(field.fireShellPositions),
                count(field.explosionPositions));
}

// The draw calls of one frame of the turn loop, in its order.
void composeFrame(int f) { drawFrame(f, field); }

void report(benchmark::State &state, Clock::duration spent)
{
    double perFrame = std::chrono::duration<double, std::nano>(spent).count() /
                      static_cast<double>(state.iterations());
    state.counters["memcpy_us"] = memcpyNanoseconds / 1000;
    state.counters["x_memcpy"] = perFrame / memcpyNanoseconds;
}

void BM_MemcpyFrame(benchmark::State &state)
{
    for (auto _ : state)
        copyFrame();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FRAMEBYTES));
}

void BM_ComposeFrame(benchmark::State &state)
{
    int f = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        composeFrame(f);
        f = (f + 1) % FRAMES;
    }
    report(state, Clock::now() - start);
    state.counters["enemy_tanks"] = count(field.enemyTankPositions);
    state.counters["smart_enemies"] = count(field.enemySmartPositions);
    state.counters["shells"] = count(field.shellPositions) + count(field.fireShellPositions);
    state.counters["explosions"] = count(field.explosionPositions);
}

void BM_ComposeAndPresentFrame(benchmark::State &state)
{
    int f = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        composeFrame(f);
        CL_Display::flip_display(false);
        f = (f + 1) % FRAMES;
    }
    report(state, Clock::now() - start);
}

// The player's window at factor times the frame's size, as the game's process sees it once the
// window system has answered. The game's one window is SDL's first.
void resizeWindow(int factor)
{
    SDL_Window *window = SDL_GetWindowFromID(1);
    SDL_SetWindowSize(window, SCREENWIDTH * factor, SCREENHEIGHT * factor);
    for (int pump = 0; pump < 200; ++pump) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (width == SCREENWIDTH * factor && height == SCREENHEIGHT * factor)
            return;
        CL_System::keep_alive();
        SDL_Delay(10);
    }
    std::fprintf(stderr, "the window did not take the size of factor %d\n", factor);
    std::exit(1);
}

// The CPU time the process has used so far, in nanoseconds.
double cpuNanoseconds() { return 1e9 * double(std::clock()) / CLOCKS_PER_SEC; }

// Only the present of a busy frame (the layer's scaled copy and the window system's put),
// against a memcpy of a frame of the window's size: in wall time, which includes the X server's
// work, and in this process's CPU time alone.
void BM_PresentScaled(benchmark::State &state)
{
    const int factor = int(state.range(0));
    const size_t bytes = FRAMEBYTES * factor * factor;
    resizeWindow(factor);
    composeFrame(FRAMES / 2);
    CL_Display::flip_display(false);
    const double unit = measureMemcpy(bytes);
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    double cpu = cpuNanoseconds();
    for (int i = 0; i < 50; ++i)
        copy(to, from);
    const double cpuUnit = (cpuNanoseconds() - cpu) / 50;
    cpu = cpuNanoseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        CL_Display::flip_display(false);
    const double frames = static_cast<double>(state.iterations());
    double perFrame = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    state.counters["memcpy_us"] = unit / 1000;
    state.counters["x_memcpy"] = perFrame / frames / unit;
    state.counters["cpu_x_memcpy"] = (cpuNanoseconds() - cpu) / frames / cpuUnit;
    resizeWindow(1);
}

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_ComposeFrame);
BENCHMARK(BM_ComposeAndPresentFrame);
BENCHMARK(BM_PresentScaled)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

// The game's own start-up opens the window and reads the pictures; it runs from the folder that
// holds images/.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        CL_SetupCore::init(false);
        CL_SetupPNG::init(false);
        CL_SetupDisplay::init(false);
        CL_Display::set_videomode(SCREENWIDTH, SCREENHEIGHT, 24, false, false, true);
        load_images();
    } catch (CL_Error &err) {
        std::fprintf(stderr, "Exception caught: %s\n", err.message.c_str());
        return 1;
    }
    buildBusyLevel();
    memcpyNanoseconds = measureMemcpy(FRAMEBYTES);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CL_SetupDisplay::deinit();
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
    return 0;
}
