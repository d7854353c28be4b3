// watcher.h -- what the front (front.cpp) tells the watcher the program links in: the journal,
// which records a game and plays it back (journal.h)
//
// The watcher is chosen at link time, as a back-end is: each call is a plain call, which headless
// playback's some 5,000 draws a turn fold into the game's loops.
#pragma once

#include "gamelib/gamelib.h"

namespace watcher {

// The game's shape, handed over once (CL_GameShape).
void shape(int lastLevel, int slowestPace, int framesPerTurn, int outsideKey);
void drawn(const CL_Surface *surface, int x, int y);
void presented();
void slept(int millis);
// false while a playback runs fast: no pump rests and no sleep waits.
bool pauses();
// Before a pump that would rest up to most milliseconds: how long it rests.
int restBeforePump(int most);
// At the end of every pump, with the keys the game would read; may replace them.
void pumped(CL_Keys &down);
// At every read of the clock, with the clock's seconds; answers the seconds to use.
long long seconds(long long now);

}  // namespace watcher
