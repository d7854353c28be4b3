// video_web.cpp -- the video in the browser: the page's canvas, opened in line
#include "gamelib/sdl_platform.h"

// The page names the driver itself (SDL_VIDEODRIVER), which the layer then takes as it stands.
const char *windowDrivers() { return "emscripten"; }

CL_String noDisplayReason() { return SDL_GetError(); }

// The browser has one thread.
bool opensAlongside() { return false; }

// The page fits the canvas to its window itself.
Uint32 windowFlags() { return 0; }

// The browser scales the page to the screen itself.
int displayScale() { return 1; }
