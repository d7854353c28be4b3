// picture_file.h -- reading a picture file and checking it is a whole PNG of the size the game
// draws
#pragma once

#include <string>

#include "gamelib/gamelib.h"

// The file's bytes, once they are known to be a whole PNG file whose header gives the size the
// game draws that picture at. Otherwise raises CL_Error with prefix and a reason a player can act
// on. Nothing but a regular file is opened, so a pipe or device in a picture's place never blocks.
std::string readPictureFile(const CL_String &filename, const CL_String &prefix);
