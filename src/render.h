// render.h -- the draw operations: terrain, level indicator, sprites, flashes and explosions
#pragma once

#include "battlefield.h"

constexpr int SCREENWIDTH = GRIDX * PIXELS;  // the window shows the whole grid
constexpr int SCREENHEIGHT = GRIDY * PIXELS;
constexpr int FRAMES = 16;    // animation frames of a turn, and of the end-of-level banner
constexpr int SLIDESTEP = 2;  // pixels a sliding sprite moves per frame
// The frame at which a sliding sprite has reached its cell, one past a turn's last frame.
constexpr int SETTLEDFRAME = PIXELS / SLIDESTEP;

void drawBackground(Grid ground);
void drawLevel();
void drawTank(Grid locations, int frame);
void drawEnemyTank(int x, int y, Grid locations, int frame);
void drawEnemySmart(int x, int y, Grid locations, int frame);
void drawShell(int x, int y, Grid locations, int frame);
void drawFireShell(int x, int y, Grid locations, int frame);
void drawExplosion(int x, int y, int frame);

// Composes frame f of a turn from the lists of the turn's second scan, each layer over the last:
// terrain, level indicator, shells, firing flashes, the player's tank, enemy tanks, smart
// enemies, explosions.
void drawFrame(int f, Grid locations, Grid ground, PositionList enemyTankPositions,
               PositionList shellPositions, PositionList fireShellPositions,
               PositionList explosionPositions, PositionList enemySmartPositions);
