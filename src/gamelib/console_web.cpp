// console_web.cpp -- the console in the browser: standard output goes to the page
#include "gamelib/gamelib.h"

#include <emscripten.h>

#include <cstdio>

// The page is the console: it keeps every line the program writes (see web/index.html) and shows
// them when the program stops on an error.
CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &, int, int) {}
CL_ConsoleWindow::~CL_ConsoleWindow() {}
void CL_ConsoleWindow::redirect_stdio() {}

void CL_ConsoleWindow::display_close_message()
{
    std::fflush(stdout);
    EM_ASM({
        if (Module.showConsole)
            Module.showConsole();
    });
}
