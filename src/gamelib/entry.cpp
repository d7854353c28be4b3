// entry.cpp -- the process entry: takes the layer's own options, runs the registered application
#include <cstdio>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"
#include "gamelib/start_options.h"

namespace {

// A wrong option is told the way the game tells its errors: on the console, which on Windows is
// a window of its own.
int refuse(const CL_String &why)
{
    CL_ConsoleWindow console("Console", 80, 25);
    console.redirect_stdio();
    std::printf("Kestrow cannot start: %s\n", why.c_str());
    console.display_close_message();
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (CL_ClanApplication::app == nullptr)
        return 1;
    CL_String wrong = takeWindowOptions(argc, argv);
    if (!wrong.empty())
        return refuse(wrong);
    // --record, --play and --fast: the game never sees them.
    if (!journal::takeOptions(argc, argv, wrong))
        return refuse(wrong);
    return CL_ClanApplication::app->main(argc, argv);
}
