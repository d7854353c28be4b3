// process.h -- the process's start on each platform: its streams, signals and data folder
#pragma once

#include <vector>

// Readies the process before anything else runs: on Linux its standard streams and signals.
void startProcess();

// Where the current folder holds no pictures, moves to the data folder installed beside the
// program, if it has them. FILES point at the arguments that name files, which are made absolute
// first, so that they still name what the player meant.
void findData(const std::vector<char **> &files);

// Shows a text the player asked for (the usage, the version) where the program's output is read:
// the terminal, or on Windows a console window of its own, which waits for a key.
void showText(const char *text);
