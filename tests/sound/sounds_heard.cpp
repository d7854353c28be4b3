// sounds_heard.cpp -- plays a recording headless, the sounds the game asks for mixed as the game
// would be heard
//
// Usage: sounds_heard RECORDING. Run from the folder that holds sounds/. Prints a line for every
// sound started, "turn T frame F SOUND" (T counts the turns as the journal does, F the frames
// presented since the last pump, from 0: the frame the sound starts with), then the FNV-1a digest
// of the samples mixed: one buffer of the game's device after each frame. Exit status 0, or 2 for
// a recording it cannot play or a sound file it cannot read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamelib/mixer.h"
#include "gamelib/sound_wav.h"

namespace {

constexpr int BUFFER_FRAMES = 512;  // the device's buffer in the game

std::map<std::string, std::vector<std::int16_t>> sounds;  // by file, read as first asked for
mixer::Mixer mixed;
long turn = 1;  // the turn being played
int frame = 0;  // frames presented since the last pump
std::uint64_t digest = 14695981039346656037ull;

// A sound the frame about to be shown starts; a file that cannot be read is the game's error.
void started(const CL_String &file)
{
    auto found = sounds.find(file);
    if (found == sounds.end())
        found = sounds.emplace(file, wav::load(file)).first;
    std::printf("turn %ld frame %d %s\n", turn, frame, file.c_str());
    mixed.start(found->second.data(), static_cast<int>(found->second.size()));
}

void flipped(const CL_Surface *)
{
    ++frame;
    std::int16_t buffer[BUFFER_FRAMES];
    mixed.mix(buffer, BUFFER_FRAMES);
    for (std::int16_t sample : buffer)
        for (int byte = 0; byte < 2; ++byte)
            digest = (digest ^ ((static_cast<std::uint16_t>(sample) >> (8 * byte)) & 0xff)) *
                     1099511628211ull;
}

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
    nullback::started = started;
    nullback::flipped = flipped;
    journal::onPart([](const std::string &what, int status) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", what.c_str());
        std::_Exit(status);
    });
    journal::play(recording, argv[1]);
    journal::setFast(true);
    journal::watch([](const journal::Turn &ended) { turn = ended.number + 1; });
    nullback::keys = [](long, CL_Keys &) { frame = 0; };
    char program[] = "kestrow-linux";
    char *args[] = {program, nullptr};
    std::atexit(printDigest);
    return CL_ClanApplication::app->main(1, args) == 0 ? 0 : 2;
}
