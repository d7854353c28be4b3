// audio_windows.cpp -- sound on Windows: nothing to quiet, the device opened on a thread of its own
#include "gamelib/sdl_platform.h"

void quietAudioLibraries() {}

bool audioOpensAlongside() { return true; }

// Windows' sound devices write through no stream of the C runtime's.
void noteEndStatus() {}
void endBesideLeftDevice() {}
