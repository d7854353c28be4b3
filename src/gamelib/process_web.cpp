// process_web.cpp -- the process's start in the browser: the page holds the data and the console
#include "gamelib/gamelib.h"
#include "gamelib/process.h"

#include <cstdio>

void startProcess() {}

void findData(const std::vector<char **> &) {}

void showText(const char *text)
{
    CL_ConsoleWindow console("Kestrow", 80, 25);
    std::fputs(text, stdout);
    console.display_close_message();
}
