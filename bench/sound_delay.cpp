// sound_delay.cpp -- from the present that shows a shot's flash to its first sample handed to the
// device, through the game's own pictures and sounds, the mixer and SDL's audio thread
//
// Usage: sound_delay [SHOTS], from the folder that holds images/ and sounds/. SDL's disk audio
// driver stands in for the device: it fills a buffer through the layer's callback and writes it at
// once, at a real device's pace (one buffer's length between fills), into a pipe that this program
// reads and timestamps. The game's shot is asked for and the player's tank drawn with its flash in
// front, as the game fires and draws the first step of a shot, at a random moment within the
// device's period; the delay is the time from just before the present of that frame to the arrival
// of the first buffer that is not silent, which the device's thread writes as soon as it has mixed
// it. It judges nothing; the figures are read by a person, against one buffer of 512 samples at
// 22,050 Hz (23.2 ms).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "assets.h"
#include "busy_scene.h"
#include "render.h"

// SDL's disk driver writes through the C library's streams, which hold four buffers before the
// pipe sees them; a device takes each buffer as it is filled. So every write into the pipe is
// passed on at once: this fwrite stands in for the C library's, for SDL too, and calls it.
extern "C" std::size_t fwrite(const void *data, std::size_t size, std::size_t count, FILE *stream)
{
    using Write = std::size_t (*)(const void *, std::size_t, std::size_t, FILE *);
    static const Write write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "fwrite"));
    const std::size_t written = write(data, size, count, stream);
    struct stat file;
    if (fstat(fileno(stream), &file) == 0 && S_ISFIFO(file.st_mode))
        std::fflush(stream);
    return written;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr double BUFFER_MS = 512 * 1000.0 / 22050;

// What the pipe has brought: how many buffers, when the last with a sound in it came, and when the
// first with a sound came since the main thread cleared it.
std::atomic<long long> buffers{0};
std::atomic<long long> lastHeardNs{0};
std::atomic<long long> firstHeardNs{0};
std::atomic<long long> firstHeardBuffer{0};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void readPipe(const std::string &path)
{
    const int pipe = open(path.c_str(), O_RDONLY);
    if (pipe < 0)
        return;
    std::int16_t samples[512];
    ssize_t got;
    // Until the device closes its end.
    while ((got = read(pipe, samples, sizeof samples)) > 0) {
        const long long at = nowNs();
        if (std::any_of(samples, samples + got / 2, [](std::int16_t s) { return s != 0; })) {
            lastHeardNs = at;
            long long none = 0;
            if (firstHeardNs.compare_exchange_strong(none, at))
                firstHeardBuffer = buffers.load();
        }
        ++buffers;
    }
    close(pipe);
}

void waitFor(bool (*done)())
{
    while (!done())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The player's tank alone, or firing: its shot asked for, as the game asks when it writes the
// firing shell, and the first step of the shot drawn in the cell above.
void showTank(bool firing)
{
    if (firing)
        shotSound->play();
    tankUp->put_screen(5 * PIXELS, 6 * PIXELS, 0, nullptr);
    if (firing)
        fireShellUp0->put_screen(5 * PIXELS, 5 * PIXELS, 0, nullptr);
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char **argv)
{
    // 40 shots unless told: the tests only check that it runs.
    const int shots = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    char folder[] = "/tmp/kestrow-delay.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string pipePath = std::string(folder) + "/audio";
    if (mkfifo(pipePath.c_str(), 0600) != 0)
        return 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", pipePath.c_str(), 1);
    std::thread reader(readPipe, pipePath);
    if (!startLibrary())
        return 1;
    // The first frame shown loads the sounds and opens the device beside the game.
    showTank(false);
    CL_Display::flip_display();
    waitFor([] { return buffers > 10; });

    std::mt19937 random(23);
    std::uniform_int_distribution<int> phaseUs(0, static_cast<int>(BUFFER_MS * 1000));
    std::vector<double> delays;
    // How many buffers came after the flash was shown before the one with its sound: none, or one
    // that the device had mixed just before the present and wrote just after.
    int later[3] = {0, 0, 0};
    for (int shot = 0; shot < shots; ++shot) {
        // The last shot heard to its end, then a few silent buffers.
        waitFor([] { return nowNs() - lastHeardNs > 100'000'000; });
        std::this_thread::sleep_for(std::chrono::microseconds(phaseUs(random)));
        showTank(false);
        CL_Display::flip_display();
        showTank(true);
        firstHeardNs = 0;
        const long long shown = nowNs();
        const long long handed = buffers;
        CL_Display::flip_display();
        waitFor([] { return firstHeardNs > 0; });
        delays.push_back(static_cast<double>(firstHeardNs - shown) / 1e6);
        ++later[std::min<long long>(firstHeardBuffer - handed, 2)];
    }
    stopLibrary();
    reader.join();
    unlink(pipePath.c_str());
    rmdir(folder);

    std::printf("flash shown to its first sample handed to the device, %d shots:\n", shots);
    std::printf("  median %.1f ms, 90th percentile %.1f ms, longest %.1f ms\n",
                percentile(delays, 0.5), percentile(delays, 0.9), percentile(delays, 1.0));
    std::printf("  against one buffer (%.1f ms): median %.2f x, longest %.2f x\n", BUFFER_MS,
                percentile(delays, 0.5) / BUFFER_MS, percentile(delays, 1.0) / BUFFER_MS);
    std::printf("  the sound in the first buffer handed after the flash: %d shots, in the second: "
                "%d, later: %d\n",
                later[0], later[1], later[2]);
    return 0;
}
