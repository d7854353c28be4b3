// start_options.h -- the command-line options the game library layer takes before the game starts
#pragma once

#include "gamelib/gamelib.h"

// --fullscreen and --scale N, for the window (window_sdl.cpp); every other argument is left alone.
// Returns what is wrong with them, or an empty text.
CL_String takeWindowOptions(int argc, char **argv);
