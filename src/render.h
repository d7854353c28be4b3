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

// The pieces a frame is made of, shared by a turn's frames and the end-of-level banner's.
void drawEnemies(int f, Grid locations, PositionList enemyTankPositions,
                 PositionList enemySmartPositions);
void drawExplosions(int f, PositionList explosionPositions);
// The banner over the battlefield; outcome is 'w' (won) or 'l' (lost).
void drawBanner(char outcome);
// Shows the frame drawn since the last one and keeps it on screen for that many milliseconds.
void showFrame(int millis);
// Keeps the frame on screen that many milliseconds longer.
void holdFrame(int millis);

// Composes frame f of a turn from the lists of the turn's second scan, each layer over the last:
// terrain, level indicator, shells, firing flashes, the player's tank, enemy tanks, smart
// enemies, explosions.
void drawFrame(int f, Grid locations, Grid ground, PositionList enemyTankPositions,
               PositionList shellPositions, PositionList fireShellPositions,
               PositionList explosionPositions, PositionList enemySmartPositions);
