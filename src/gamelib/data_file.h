// data_file.h -- the game's data files (pictures, sounds) read whole, with reasons a player can act
// on
#pragma once

#include <string>

#include "gamelib/gamelib.h"

// The bytes of a regular file of at most maxBytes. Otherwise raises CL_Error with name and the
// reason; kind ("picture") and folder (the one the program keeps them in) word it. Nothing but a
// regular file is opened, so a pipe or device in a data file's place never blocks.
std::string readDataFile(const CL_String &path, const CL_String &name, const char *kind,
                         const char *folder, long long maxBytes);
