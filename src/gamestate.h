// gamestate.h -- the state of a game in play, shared by the loops, the actors and the drawing
#pragma once

// Owned by application.cpp, which sets them at start-up and between levels.
extern int tankPositionX;  // column of the player's tank
extern int tankPositionY;  // row of the player's tank
extern int level;          // 1 to 15 in play; 16 ends the game
extern int nextLevel;      // 1 once the current level is over
extern int speed;          // milliseconds of pause after each frame, 0 to 20 in steps of 2
