// check.h -- kestrow-replay's work, apart from its command line
#pragma once

// Plays the recording in file headless at full speed, checking every turn against it; prints a
// line per turn (turn, the level it was played on, pace, digest of its last frame, and the banner
// sequences it played), and one with the result as the program ends. Returns, or ends the program
// with, kestrow-replay's exit status: 0 when every turn agrees, 1 where the playback first parts
// from the recording, 2 for a bad recording. program is the name the game is started under. Once
// a process only: the game ends it with exit, as it ends the game's own.
int checkRecording(char *program, const char *file);
