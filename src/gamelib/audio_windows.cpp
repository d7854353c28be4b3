// audio_windows.cpp -- sound on Windows: nothing to quiet, the device opened on a thread of its own
#include "gamelib/sdl_platform.h"

void quietAudioLibraries() {}

bool audioOpensAlongside() { return true; }
