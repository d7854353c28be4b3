// process.h -- where each platform shows the program's text
#pragma once

// Shows a text the player asked for (the usage, the version) where the program's output is read:
// the terminal, or on Windows a console window of its own, which waits for a key.
void showText(const char *text);
