// gamelib_null.h -- what a program on the null back-end may set: keys, clock, a look at each frame
#pragma once

#include "gamelib/journal.h"

namespace nullback {

// Called at every pump before the journal, with the pump's number: sets the keys the game reads.
// Unset: no key is down.
extern void (*keys)(long pump, CL_Keys &down);
// The seconds the clock answers before the journal; unset: the C library's clock.
extern long long (*clock)();
// Called at every flip with the last picture drawn before it (null when none was).
extern void (*flipped)(const CL_Surface *last);

// No key down and no pump made, as at start-up: for a program that plays several games alone.
void restart();

}  // namespace nullback
