// bench_pictures.cpp -- the game's pictures read, checked and decoded by the SDL2 back-end's loader
// Run from the folder that holds images/. One iteration loads every picture under images/ and gives
// it back. Two builds of the loader are compared by running both alternately in one sitting.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/gamelib.h"
#include "gamelib/sdl_backend.h"

namespace {

std::vector<std::string> pictures()
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator("images"))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

void LoadEveryPicture(benchmark::State &state)
{
    const std::vector<std::string> files = pictures();
    for (auto _ : state)
        for (const std::string &file : files)
            freePicture(CL_PNGProvider::create(file, nullptr, true, false));
    state.counters["pictures"] = static_cast<double>(files.size());
}
BENCHMARK(LoadEveryPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    CL_SetupCore::init(false);
    CL_SetupPNG::init(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
    return 0;
}
