// bench_frame.cpp -- a fixed busy level-14 frame through the SDL2 back-end, against a memcpy
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "busy_scene.h"
#include "gamelib/frame_scale.h"
#include "render.h"

namespace {

constexpr size_t FRAMEBYTES = size_t(SCREENWIDTH) * SCREENHEIGHT * 4;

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

// The time of one frame as a number of memcpys of unit nanoseconds (one 640 x 480 frame's unless
// given).
void report(benchmark::State &state, Clock::duration spent, double unit = memcpyNanoseconds)
{
    double perFrame = std::chrono::duration<double, std::nano>(spent).count() /
                      static_cast<double>(state.iterations());
    state.counters["memcpy_us"] = unit / 1000;
    state.counters["x_memcpy"] = perFrame / unit;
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
    state.counters["enemy_tanks"] = count(busyScene.enemyTankPositions);
    state.counters["smart_enemies"] = count(busyScene.enemySmartPositions);
    state.counters["shells"] =
        count(busyScene.shellPositions) + count(busyScene.fireShellPositions);
    state.counters["explosions"] = count(busyScene.explosionPositions);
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

// The player's window at that size, as the game's process sees it once the window system has
// answered. The game's one window is SDL's first.
void resizeWindow(int width, int height)
{
    SDL_Window *window = SDL_GetWindowFromID(1);
    SDL_SetWindowSize(window, width, height);
    for (int pump = 0; pump < 200; ++pump) {
        int now = 0, nowHeight = 0;
        SDL_GetWindowSize(window, &now, &nowHeight);
        if (now == width && nowHeight == height)
            return;
        CL_System::keep_alive();
        SDL_Delay(10);
    }
    std::fprintf(stderr, "the window did not take the size %d x %d\n", width, height);
    std::exit(1);
}

// The CPU time the process has used so far, in nanoseconds.
double cpuNanoseconds() { return 1e9 * double(std::clock()) / CLOCKS_PER_SEC; }

// The memcpy of a frame of the window's size, in wall and in CPU time, the units of the presents.
struct Units {
    double wall, cpu;
};
Units measureUnits(size_t bytes)
{
    const double wall = measureMemcpy(bytes);
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    const double cpu = cpuNanoseconds();
    for (int i = 0; i < 50; ++i)
        copy(to, from);
    return {wall, (cpuNanoseconds() - cpu) / 50};
}

// Only the present of a busy frame (the layer's scaling and the window system's put) into a
// window of that size, against a memcpy of a frame of the window's size: in wall time, which
// includes the X server's work, and in this process's CPU time alone.
void BM_PresentScaled(benchmark::State &state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    resizeWindow(width, height);
    composeFrame(FRAMES / 2);
    CL_Display::flip_display(false);
    const Units units = measureUnits(size_t(width) * size_t(height) * 4);
    const double cpu = cpuNanoseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        CL_Display::flip_display(false);
    report(state, Clock::now() - start, units.wall);
    state.counters["cpu_x_memcpy"] =
        (cpuNanoseconds() - cpu) / static_cast<double>(state.iterations()) / units.cpu;
    resizeWindow(SCREENWIDTH, SCREENHEIGHT);
}

// The same present through SDL's renderer in its software back-end, as a window with no GPU has
// it: a streaming texture of the frame, updated each time, copied into a window of that size,
// placed as the game places it. Mode 0 copies the nearest pixels; mode 1 keeps them sharp as the
// game does, widened by the next whole factor into a texture and from there narrowed smoothly.
void BM_RendererPresent(benchmark::State &state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool sharp = state.range(2) == 1;
    SDL_Window *window = SDL_CreateWindow("renderer", 0, 0, width, height, 0);
    SDL_Renderer *renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    const int factor = (height + SCREENHEIGHT - 1) / SCREENHEIGHT;
    SDL_Texture *frame = nullptr, *widened = nullptr;
    if (renderer != nullptr) {
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  SCREENWIDTH, SCREENHEIGHT);
        widened = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    SCREENWIDTH * factor, SCREENHEIGHT * factor);
    }
    if (frame == nullptr || widened == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        return;
    }
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(widened, SDL_ScaleModeLinear);
    const Placement place = placeFrame(SCREENWIDTH, SCREENHEIGHT, width, height, false);
    const SDL_Rect to{place.x, place.y, place.width, place.height};
    std::vector<Uint32> pixels(size_t(SCREENWIDTH) * SCREENHEIGHT);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Uint32(i * 2654435761u) & 0xFFFFFF;
    auto present = [&] {
        SDL_UpdateTexture(frame, nullptr, pixels.data(), SCREENWIDTH * 4);
        if (sharp) {
            SDL_SetRenderTarget(renderer, widened);
            SDL_RenderCopy(renderer, frame, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, sharp ? widened : frame, nullptr, &to);
        SDL_RenderPresent(renderer);
    };
    present();
    const Units units = measureUnits(size_t(width) * size_t(height) * 4);
    const double cpu = cpuNanoseconds();
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        present();
    report(state, Clock::now() - start, units.wall);
    state.counters["cpu_x_memcpy"] =
        (cpuNanoseconds() - cpu) / static_cast<double>(state.iterations()) / units.cpu;
    SDL_DestroyTexture(widened);
    SDL_DestroyTexture(frame);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

// The floor under any present of that size: a window of the output size whose pixels are already
// in place, put on the screen as they are (the window system's part alone, nothing scaled).
void BM_WindowPutOnly(benchmark::State &state)
{
    const int factor = int(state.range(0));
    const size_t bytes = FRAMEBYTES * factor * factor;
    SDL_Window *window =
        SDL_CreateWindow("put only", 0, 0, SCREENWIDTH * factor, SCREENHEIGHT * factor, 0);
    SDL_Surface *pixels = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (pixels == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        return;
    }
    SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 40, 90, 160));
    SDL_UpdateWindowSurface(window);
    const double unit = measureMemcpy(bytes);
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        SDL_UpdateWindowSurface(window);
    report(state, Clock::now() - start, unit);
    SDL_DestroyWindow(window);
}

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_ComposeFrame);
BENCHMARK(BM_ComposeAndPresentFrame);
// The window at 2 x and 3 x, and filled on three screens.
BENCHMARK(BM_PresentScaled)
    ->Args({1280, 960})
    ->Args({1920, 1440})
    ->Args({1920, 1080})
    ->Args({1366, 768})
    ->Args({1280, 800});
BENCHMARK(BM_RendererPresent)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{1366}, {768}, {0, 1}})
    ->ArgsProduct({{1280}, {800}, {0, 1}});
BENCHMARK(BM_WindowPutOnly)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

// The game's own start-up opens the window and reads the pictures; it runs from the folder that
// holds images/.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!startLibrary())
        return 1;
    buildBusyScene();
    memcpyNanoseconds = measureMemcpy(FRAMEBYTES);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopLibrary();
    return 0;
}
