// application.h -- the application class, the game-state globals and the level and turn loops
#pragma once

#include "battlefield.h"
#include "gamelib/gamelib.h"

class GAMEApp : public CL_ClanApplication {
public:
    int main(int argc, char **argv) override;
    const char *get_title() override;
};

extern int tankPositionX;  // column of the player's tank
extern int tankPositionY;  // row of the player's tank
extern int level;          // 1 to 15 in play; 16 ends the game
extern int nextLevel;      // 1 once the current level is over
extern int speed;          // milliseconds of pause after each frame, 0 to 20 in steps of 2

// Plays one game, level after level, and returns to the title screen.
void playGame(Grid locations, Grid ground, PositionList enemyTankPositions,
              PositionList shellPositions, PositionList fireShellPositions,
              PositionList explosionPositions, PositionList enemySmartPositions);
