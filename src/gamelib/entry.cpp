// entry.cpp -- the process entry: readies the process, takes the options, runs the application
#include <cstdio>
#include <cstdlib>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"
#include "gamelib/options.h"
#include "gamelib/system.h"

// A playback that parts from its recording, or a bad recording, ends the game with its line: the
// window and the sound go with the process, and nothing recorded is open.
static void endPlayback(const std::string &what, int status)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(status);
}

int main(int argc, char **argv)
{
    if (CL_ClanApplication::app == nullptr)
        return 1;
    startProcess();
    journal::onPart(endPlayback);
    const int status = options::take(argc, argv);
    if (status >= 0)
        return status;
    // Every option is the layer's: the game sees none of them.
    char *program[] = {argv[0], nullptr};
    return CL_ClanApplication::app->main(1, program);
}
