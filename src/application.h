// application.h -- the level loop, which the tests and the soak drive without the title screen
#pragma once

#include "battlefield.h"

// Plays one game, level after level, and returns to the title screen.
void playGame(Grid locations, Grid ground, PositionList enemyTankPositions,
              PositionList shellPositions, PositionList fireShellPositions,
              PositionList explosionPositions, PositionList enemySmartPositions);
