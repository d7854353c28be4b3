// present_none.cpp -- for systems without X11 (Windows, the browser): the window's own pixels serve
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

bool openSharedPictures(SDL_Window *, int, int, Uint32) { return false; }

void closeSharedPictures() {}

bool sharedPicturesOpen() { return false; }

// Never asked for: no shared picture is ever open.
SharedPixels nextSharedPicture() { return {nullptr, 0}; }

void showSharedPicture(const SDL_Rect &) {}

// Only X11 lets another program destroy the game's window behind SDL's back.
void watchWindow(SDL_Window *) {}

bool windowLost() { return false; }

bool waitForEvents(SDL_Window *, int timeout)
{
    return SDL_WaitEventTimeout(nullptr, timeout) != 0;
}
