// gamestate.h -- the state of a game in play, shared by the loops, the actors and the drawing
#pragma once

constexpr int LASTLEVEL = 15;  // levels run from 1 to this one; one past it ends the game
constexpr int SLOWEST = 20;    // the largest `speed`; Z and X step it by 2

// Owned by application.cpp, which sets them at start-up and between levels.
extern int tankPositionX;  // column of the player's tank
extern int tankPositionY;  // row of the player's tank
extern int level;          // 1 to LASTLEVEL in play
extern int nextLevel;      // 1 once the current level is over
extern int speed;          // milliseconds of pause after each frame, 0 to SLOWEST in steps of 2
