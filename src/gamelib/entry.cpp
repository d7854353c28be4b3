// entry.cpp -- the process entry: readies the process, takes the options, runs the application
#include "gamelib/gamelib.h"
#include "gamelib/options.h"
#include "gamelib/system.h"

int main(int argc, char **argv)
{
    if (CL_ClanApplication::app == nullptr)
        return 1;
    startProcess();
    const int status = options::take(argc, argv);
    if (status >= 0)
        return status;
    // Every option is the layer's: the game sees none of them.
    char *program[] = {argv[0], nullptr};
    return CL_ClanApplication::app->main(1, program);
}
