// process.h -- the process's start on each platform: its streams, signals and text
#pragma once

// Readies the process before anything else runs: on Linux its standard streams and signals.
void startProcess();

// Shows a text the player asked for (the usage, the version) where the program's output is read:
// the terminal, or on Windows a console window of its own, which waits for a key.
void showText(const char *text);
