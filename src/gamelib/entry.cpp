// entry.cpp -- the process entry: runs the registered application and returns its result
#include "gamelib/gamelib.h"

int main(int argc, char **argv)
{
    if (CL_ClanApplication::app == nullptr)
        return 1;
    return CL_ClanApplication::app->main(argc, argv);
}
