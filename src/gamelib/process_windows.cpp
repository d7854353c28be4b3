// process_windows.cpp -- the process's start on Windows: the game runs from its unpacked folder
#include "gamelib/gamelib.h"
#include "gamelib/process.h"

#include <cstdio>

void startProcess() {}

void findData(const std::vector<char **> &) {}

// The program has no console of its own: the text waits in one opened for it.
void showText(const char *text)
{
    CL_ConsoleWindow console("Kestrow", 80, 25);
    console.redirect_stdio();
    std::fputs(text, stdout);
    console.display_close_message();
}
