// list_pictures.cpp -- prints the path of every picture load_images loads, in order, one a line
// Run in the game's folder: the recording fake sees each path the game asks for, and the list is
// the game's own rather than one read from its source. A picture that fails to load ends the list
// with status 1 and the reason on standard error.
#include <cstdio>

#include "assets.h"
#include "fake_gamelib.h"

int main()
{
    fake::reset();
    int status = 0;
    try {
        load_images();
    } catch (const CL_Error &error) {
        std::fprintf(stderr, "%s\n", error.message.c_str());
        status = 1;
    }
    for (const std::string &load : fake::calls("load "))
        std::printf("%s\n", load.substr(5).c_str());
    return status;
}
