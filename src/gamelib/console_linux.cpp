// console_linux.cpp -- the text console on Linux: the terminal the game was started from
#include "gamelib/gamelib.h"

#include <cstdio>

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &, int, int) {}
CL_ConsoleWindow::~CL_ConsoleWindow() {}
void CL_ConsoleWindow::redirect_stdio() {}

void CL_ConsoleWindow::display_close_message()
{
    std::puts("Kestrow has stopped; see the line above.");
    std::fflush(stdout);
}
