// replay.cpp -- kestrow-replay: plays a recording headless at full speed and checks every turn
//
// Prints a line per turn (turn, the level it was played on, pace, digest of its last frame, and
// the banner sequences it played), then one with the result. Exit status: 0 when the playback
// agrees with the recording at every turn, 1 where it first parts from it, 2 for a bad recording.
#include <cstdio>
#include <string>

#include "replay/check.h"

namespace {

const char USAGE[] = "usage: kestrow-replay FILE\n";

const char HELP[] =
    "Plays the recording in FILE headless at full speed and checks every turn against it.\n"
    "Prints a line per turn (turn, level, pace, the digest of its last frame and the banner\n"
    "sequences it played), then one with the result.\n"
    "Exit status: 0 when every turn agrees with the recording, 1 where the playback first\n"
    "parts from it, 2 for a bad recording or wrong arguments.\n"
    "kestrow-replay --version prints its version.\n";

}  // namespace

int main(int argc, char **argv)
{
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        std::printf("%s%s", USAGE, HELP);
        return 0;
    }
    if (argument == "--version") {
        std::printf("kestrow-replay %s\n", KESTROW_VERSION);
        return 0;
    }
    // A recording whose name starts with - is named ./-FILE.
    if (argc == 2 && argument[0] == '-')
        std::fprintf(stderr, "kestrow-replay: unknown option \"%s\"\n", argv[1]);
    if (argc != 2 || argument[0] == '-') {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    return checkRecording(argv[0], argv[1]);
}
