// gamelib_null.h -- what a program on the null back-end may set: keys, clock, a look at each frame
// and at the sounds it starts
#pragma once

#include "gamelib/gamelib.h"

namespace nullback {

// Called at every pump before the watcher (watcher.h), with the pump's number: sets the keys the
// game reads. Unset: no key is down.
extern void (*keys)(long pump, CL_Keys &down);
// The seconds the clock answers before the watcher; unset: the C library's clock.
extern long long (*clock)();
// Called at every flip with the last picture drawn before it (null when none was).
extern void (*flipped)(const CL_Surface *last);
// Called at every flip, before flipped, for each sound the game asked for since the last one, in
// the order asked: the sounds that frame starts, by their files. Unset: the game plays silent.
extern void (*started)(const CL_String &file);

// No key down and no pump made, as at start-up: for a program that plays several games alone.
void restart();

}  // namespace nullback
