// process_web.cpp -- the program's text in the browser: the page
#include "gamelib/gamelib.h"
#include "gamelib/process.h"

#include <cstdio>

void showText(const char *text)
{
    CL_ConsoleWindow console("Kestrow", 80, 25);
    std::fputs(text, stdout);
    console.display_close_message();
}
