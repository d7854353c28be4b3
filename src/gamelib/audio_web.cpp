// audio_web.cpp -- sound in the browser: Web Audio, opened in line since the page has no threads
#include "gamelib/sdl_platform.h"

void quietAudioLibraries() {}

bool audioOpensAlongside() { return false; }
