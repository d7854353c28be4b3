// actors.h -- passability, the three vehicles, firing, shell flight and the end of a level
#pragma once

#include "battlefield.h"

bool passable(Grid locations, char direction, int x, int y);

void tankUpdate(Grid locations, Grid ground, PositionList enemyTankPositions,
                PositionList explosionPositions, PositionList enemySmartPositions);
void enemyTankUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                     PositionList explosionPositions, PositionList enemySmartPositions);
void enemySmartUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                      PositionList explosionPositions, PositionList enemySmartPositions);
void fireShell(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
               PositionList explosionPositions, PositionList enemySmartPositions);
void shellUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                 PositionList explosionPositions, PositionList enemySmartPositions);

// The banner sequence that ends a level; outcome is 'w' (won) or 'l' (lost).
void drawWinLose(Grid locations, Grid ground, char outcome, PositionList enemyTankPositions,
                 PositionList explosionPositions, PositionList enemySmartPositions);
