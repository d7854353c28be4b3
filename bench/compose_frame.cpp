// compose_frame.cpp -- the busy scene's compose time, one plain program for Linux and the browser
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "busy_scene.h"
#include "render.h"

int main()
{
#ifdef __EMSCRIPTEN__
    // The page's canvas, as web/index.html sets it up for the game.
    setenv("SDL_VIDEODRIVER", "emscripten", 0);
#endif
    if (!startLibrary())
        return 1;
    buildBusyScene();
    constexpr int WARMUP = 160;
    constexpr int COMPOSED = 3200;
    for (int i = 0; i < WARMUP; ++i)
        composeFrame(i % FRAMES);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < COMPOSED; ++i)
        composeFrame(i % FRAMES);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("compose_frame_us %.2f\n", spent.count() / COMPOSED);
    stopLibrary();
    return 0;
}
