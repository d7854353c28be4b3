// audio_web.cpp -- sound in the browser: Web Audio, opened in line since the page has one thread
#include "gamelib/sdl_platform.h"

void quietAudioLibraries() {}

// Opening makes the page's AudioContext and returns at once. The context waits, suspended, for
// the player's first key, touch or click, as browsers require: SDL resumes it then.
bool audioOpensAlongside() { return false; }

// Opened in line, the device is never left.
void noteEndStatus() {}
void endBesideLeftDevice() {}
