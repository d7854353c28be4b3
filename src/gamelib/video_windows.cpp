// video_windows.cpp -- the video on Windows: its one driver, the window opened in line
#include "gamelib/sdl_platform.h"

const char *windowDrivers() { return "windows"; }

CL_String noDisplayReason() { return SDL_GetError(); }

// A window answers only the thread that made it.
bool opensAlongside() { return false; }

Uint32 windowFlags() { return SDL_WINDOW_RESIZABLE; }
