// sounds_heard.cpp -- plays a recording headless through the cue table and the mixer, as the game
// would be heard
//
// Usage: sounds_heard RECORDING. Run from the folder that holds sounds/. Prints a line for every
// sound started, "turn T frame F SOUND" (T counts the turns as the journal does, F the frames
// presented since the last pump, from 0), then the FNV-1a digest of the samples mixed: one
// buffer of the game's device after each frame. Exit status 0, or 2 for a recording it cannot
// play.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/cues.h"
#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamelib/mixer.h"
#include "gamelib/sound_wav.h"

namespace {

constexpr int BUFFER_FRAMES = 512;  // the device's buffer in the game

std::vector<std::vector<std::int16_t>> sounds;
cues::Detector *detector = nullptr;
mixer::Mixer mixed;
std::vector<int> started;
long turn = 1;  // the turn being played
int frame = 0;  // frames presented since the last pump
std::uint64_t digest = 14695981039346656037ull;

void play(int at)
{
    for (int sound : started) {
        std::printf("turn %ld frame %d %s\n", turn, at, cues::soundFiles()[sound].c_str());
        mixed.start(sounds[sound].data(), static_cast<int>(sounds[sound].size()));
    }
    started.clear();
}

void heardDrawn(unsigned name, int x, int y) { detector->drawn(name, x, y); }

void heardPresented()
{
    detector->presented(started);
    play(frame++);
    std::int16_t buffer[BUFFER_FRAMES];
    mixed.mix(buffer, BUFFER_FRAMES);
    for (std::int16_t sample : buffer)
        for (int byte = 0; byte < 2; ++byte)
            digest = (digest ^ ((static_cast<std::uint16_t>(sample) >> (8 * byte)) & 0xff)) *
                     1099511628211ull;
}

// A pause after a frame belongs to it.
void heardSlept(int millis)
{
    detector->slept(millis, started);
    play(frame - 1);
}

const journal::Listener listener{heardDrawn, heardPresented, heardSlept};

// The game ends the program itself when Q leaves the title.
void printDigest()
{
    std::printf("mixed samples digest %016llx\n", static_cast<unsigned long long>(digest));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sounds_heard RECORDING\n");
        return 2;
    }
    journal::Recording recording;
    std::string error;
    if (!journal::read(argv[1], recording, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    try {
        for (const std::string &file : cues::soundFiles())
            sounds.push_back(wav::load(file));
    } catch (const CL_Error &failed) {
        std::fprintf(stderr, "%s\n", failed.message.c_str());
        return 2;
    }
    cues::Detector heard(journal::slowestPause());
    detector = &heard;
    journal::listen(&listener);
    journal::play(recording, argv[1]);
    journal::setFast(true);
    journal::watch([](const journal::Turn &ended) { turn = ended.number + 1; });
    nullback::keys = [](long, CL_Keys &) { frame = 0; };
    char program[] = "kestrow-linux";
    char *args[] = {program, nullptr};
    std::atexit(printDigest);
    return CL_ClanApplication::app->main(1, args) == 0 ? 0 : 2;
}
