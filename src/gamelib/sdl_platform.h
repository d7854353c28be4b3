// sdl_platform.h -- what differs by platform under the SDL2 back-end, in platform_<platform>.cpp
#pragma once

#include <SDL.h>

#include <string>

#include "gamelib/gamelib.h"

// The platform's video.

// The video drivers that show the player a window, for SDL's video driver hint.
const char *windowDrivers();
// What a player can check when no window system answered.
CL_String noDisplayReason();
// Whether the display and the window open on a thread of their own while the pictures load.
bool opensAlongside();
// The flags every window of the game opens with.
Uint32 windowFlags();
// How many times larger than the frame the window opens unasked, to follow the display's scale.
int displayScale();

// The platform's sound.

// Keeps the sound libraries under SDL from writing to the terminal, through their own hooks.
void quietAudioLibraries();
// Whether the sound device opens on a thread of its own beside the title, or in line with the
// title's first frame where there is one thread and opening it takes no time (the browser).
bool audioOpensAlongside();
// A device left unanswering at the end (audio_sdl.cpp) may hold a stream of the C runtime's, the
// disk driver's file, that the process's end would flush and wait for. From the device's opening
// on, the status the process ends with is noted; ending beside a device left, the process ends
// with it at once, its standard streams written.
void noteEndStatus();
void endBesideLeftDevice();

// The process's surroundings: environment_posix.cpp on Linux and in the browser,
// platform_windows.cpp on Windows, where SDL's start reads no variable of ours.

// Sets an environment variable for the life of the object and then puts back what was there, so
// that the programs the game starts later (the manual's viewer) see the environment as it was. A
// null value leaves the environment alone.
class TemporaryVariable {
public:
    TemporaryVariable(const char *name, const char *value);
    ~TemporaryVariable();
    TemporaryVariable(const TemporaryVariable &) = delete;
    TemporaryVariable &operator=(const TemporaryVariable &) = delete;

private:
    std::string name;
    std::string saved;
    bool hadValue = false;
};
// Whether D-Bus would find no session bus to join.
bool sessionBusMissing();

// The window system's wait (present_x11.cpp, present_none.cpp): until it has something for the
// game, or timeout milliseconds; false when nothing came.
bool waitForEvents(SDL_Window *window, int timeout);
