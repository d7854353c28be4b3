// system.h -- what differs by platform (platform_<platform>.cpp): the process's start, its data
#pragma once

#include <string>
#include <vector>

// Readies the process before anything else runs: on Linux its standard streams and signals.
void startProcess();

// Moves to the data folder installed beside the program where there is one; otherwise the game
// reads the folder it started in. FILES are the file names the options hold, which are made
// absolute first, so that they still name what the player meant.
void findData(const std::vector<std::string *> &files);

// Shows a text the player asked for (the usage, the version) where the program's output is read:
// the terminal, or on Windows a console window of its own, which waits for a key.
void showText(const char *text);
