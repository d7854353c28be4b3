// video_linux.cpp -- the video on Linux: X11 or Wayland, the window opening alongside the pictures
#include "gamelib/sdl_platform.h"

namespace {

CL_String describeVariable(const char *name)
{
    const char *value = SDL_getenv(name);
    return CL_String(name) +
           (value != nullptr ? " is \"" + CL_String(value) + "\"" : " is not set");
}

}  // namespace

// SDL would otherwise fall back to an off-screen driver when no display answers, and the game
// would run on where nobody can see it. Wayland only where a Wayland display is named: libwayland
// would look for one anyway, and write its own complaint to standard error beside the game's line.
const char *windowDrivers()
{
    return SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr
               ? "x11,wayland"
               : "x11";
}

// X11 reports no scale that the desktops agree on: a player on a large screen gives --scale.
int displayScale() { return 1; }

// Where the drivers looked.
CL_String noDisplayReason()
{
    return "no X11 or Wayland display answers (" + describeVariable("DISPLAY") + ", " +
           describeVariable("WAYLAND_DISPLAY") + "; SDL says: " + SDL_GetError() + ")";
}

bool opensAlongside() { return true; }

Uint32 windowFlags() { return SDL_WINDOW_RESIZABLE; }
