// entry.cpp -- the process entry: readies the process, takes the options, starts the journal the
// program links in (recording or playback), runs the application
#include <cstdio>
#include <cstdlib>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"
#include "gamelib/options.h"
#include "gamelib/system.h"

// Records into the file, or plays it back, as the options ask.
static bool startJournal(const options::Chosen &chosen, std::string &error)
{
    if (chosen.record)
        return journal::record(chosen.recordFile, error);
    if (!chosen.play)
        return true;
    journal::Recording recording;
    if (!journal::read(chosen.playFile, recording, error))
        return false;
    if (recording.startLevel != 0) {
        error = journal::printableName(chosen.playFile) +
                ":2: expected a recording of the whole program; this one holds "
                "a game alone, which kestrow-replay plays";
        return false;
    }
    journal::play(recording, chosen.playFile);
    journal::setFast(chosen.fast);
    return true;
}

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
    options::Chosen chosen;
    const int status = options::take(argc, argv, chosen);
    if (status >= 0)
        return status;
    std::string error;
    if (!startJournal(chosen, error))
        return options::refuse(error, argv[0]);
    // Every option is the layer's: the game sees none of them.
    char *program[] = {argv[0], nullptr};
    return CL_ClanApplication::app->main(1, program);
}
