// platform_web.cpp -- the browser: the page holds the data and is the console, its canvas, Web
// Audio opened in line
#include "gamelib/backend.h"
#include "gamelib/gamelib.h"
#include "gamelib/sdl_platform.h"
#include "gamelib/system.h"

#include <emscripten.h>

#include <cstdio>

// The page is the console: it keeps every line the program writes (see web/index.html) and shows
// them when the program stops on an error.
void backend::openConsole(const CL_String &, int, int) {}
void backend::closeConsole() {}
void backend::redirectOutput() {}

void backend::showCloseMessage()
{
    std::fflush(stdout);
    EM_ASM({
        if (Module.showConsole)
            Module.showConsole();
    });
}

void startProcess() {}

void findData(const std::vector<std::string *> &) {}

void showText(const char *text)
{
    CL_ConsoleWindow console(front::program().name, 80, 25);
    std::fputs(text, stdout);
    console.display_close_message();
}

// The video: the page's canvas, opened in line.

// The page names the driver itself (SDL_VIDEODRIVER), which the layer then takes as it stands.
const char *windowDrivers() { return "emscripten"; }

CL_String noDisplayReason() { return SDL_GetError(); }

// The browser has one thread.
bool opensAlongside() { return false; }

// The page fits the canvas to its window itself.
Uint32 windowFlags() { return 0; }

// The browser scales the page to the screen itself.
int displayScale() { return 1; }

// The sound: Web Audio, opened in line since the page has one thread.

void quietAudioLibraries() {}

// Opening makes the page's AudioContext and returns at once. The context waits, suspended, for
// the player's first key, touch or click, as browsers require: SDL resumes it then.
bool audioOpensAlongside() { return false; }

// Opened in line, the device is never left.
void noteEndStatus() {}
void endBesideLeftDevice() {}
