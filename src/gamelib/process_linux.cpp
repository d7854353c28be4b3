// process_linux.cpp -- the program's text on Linux: the terminal
#include "gamelib/process.h"

#include <cstdio>

void showText(const char *text) { std::fputs(text, stdout); }
