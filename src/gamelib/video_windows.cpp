// video_windows.cpp -- the video on Windows: its one driver, the window opened in line, the scale
#include "gamelib/sdl_platform.h"

#include <windows.h>

const char *windowDrivers() { return "windows"; }

CL_String noDisplayReason() { return SDL_GetError(); }

// A window answers only the thread that made it.
bool opensAlongside() { return false; }

Uint32 windowFlags() { return SDL_WINDOW_RESIZABLE; }

// The program is DPI-aware (its manifest says so): Windows no longer blows its window up as a
// blurred picture on a display set to 150 % or 200 %, so the game opens it that many times larger
// itself, to the nearest whole factor (96 dots an inch is 100 %).
int displayScale()
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int scale = (dpi + 48) / 96;
    return scale > 1 ? scale : 1;
}
