// system_web.cpp -- the browser: the page holds the data, and is the console for the output
#include "gamelib/backend.h"
#include "gamelib/gamelib.h"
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
