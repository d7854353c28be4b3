// audio_web.cpp -- sound in the browser: none yet, the game plays silent
#include "gamelib/sdl_platform.h"

void quietAudioLibraries() {}

// SDL's Web Audio device, opened in line with the title's first frame, left the game on the
// title: it answered no key after that frame. Until that is understood the page plays silent.
bool opensAudioDevice() { return false; }
