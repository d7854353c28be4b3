// battlefield.h -- the grids, cell codes and position lists; level building, scans, turn commit
#pragma once

constexpr int GRIDX = 20;   // columns
constexpr int GRIDY = 15;   // rows
constexpr int PIXELS = 32;  // side of a cell in pixels

// Cell codes of `locations`. Every directional group of four runs up, left, down, right.
constexpr int BORDER = -2;
constexpr int OBSTACLE = -1;
constexpr int EMPTY = 0;
constexpr int TANK = 1;              // 1 to 4: the player's tank at rest
constexpr int TANKMOVING = 5;        // 5 to 8: the player's tank that entered its cell this turn
constexpr int ENEMYTANK = 9;         // 9 to 12
constexpr int ENEMYTANKMOVING = 13;  // 13 to 16
constexpr int SHELL = 17;            // 17 to 20: a shell in flight
constexpr int FIRESHELL = 21;        // 21 to 24: a shot fired this turn, shown with its flash
constexpr int EXPLOSION = 25;
constexpr int ENEMYSMART = 26;        // 26 to 29
constexpr int ENEMYSMARTMOVING = 30;  // 30 to 33
// A moving code is its resting code + 4; a firing shell is its shell + 4.
constexpr int MOVING = 4;

// Direction offsets within a group, their steps on the grid and the letters `passable` takes.
constexpr int UP = 0;
constexpr int LEFT = 1;
constexpr int DOWN = 2;
constexpr int RIGHT = 3;
constexpr int DX[4] = {0, -1, 0, 1};
constexpr int DY[4] = {-1, 0, 1, 0};
constexpr char LETTERS[4] = {'u', 'l', 'd', 'r'};

// Terrain values run from 0 to TERRAINVALUES - 1; 2 marks an obstacle, 0 is open ground.
constexpr int TERRAINVALUES = 10;
constexpr int OBSTACLEGROUND = 2;
constexpr int OPENGROUND = 0;

// The player's tank starts every level here, facing right.
constexpr int STARTX = 5;
constexpr int STARTY = 5;

// A position list holds (x, y) entries ended by an entry whose x is 0. It has room for every
// interior cell and the end marker, so a scan never has to drop an object.
constexpr int LISTSIZE = (GRIDX - 2) * (GRIDY - 2) + 1;

using Grid = int (*)[GRIDX];      // a grid, indexed [y][x]
using PositionList = int (*)[2];  // a list, entry [i] is {x, y}

// The group a code belongs to, its direction, and the range tests the rules use.
inline bool inGroup(int code, int first) { return code >= first && code < first + 4; }
inline bool isVehicle(int code)
{
    return (code >= TANK && code < SHELL) || (code >= ENEMYSMART && code < ENEMYSMARTMOVING + 4);
}
inline bool isPlayer(int code) { return code >= TANK && code < ENEMYTANK; }
inline bool isEnemyTank(int code) { return code >= ENEMYTANK && code < SHELL; }
inline bool isEnemySmart(int code) { return code >= ENEMYSMART && code < ENEMYSMARTMOVING + 4; }
inline bool isInterior(int x, int y)
{
    return x >= 1 && x <= GRIDX - 2 && y >= 1 && y <= GRIDY - 2;
}

void randomGenerate(Grid ground);
void setLocations(Grid locations, Grid ground, int level);
void placeEnemies(Grid locations, Grid ground, int count, int base);

// Full scan: rebuilds all five lists; with no enemy left it runs the win sequence.
void determinePositions(Grid locations, Grid ground, PositionList enemyTankPositions,
                        PositionList shellPositions, PositionList fireShellPositions,
                        PositionList explosionPositions, PositionList enemySmartPositions);
// Short scan: rebuilds the enemy and explosion lists only, for the end-of-level sequence.
void determinePositions(Grid locations, Grid ground, PositionList enemyTankPositions,
                        PositionList explosionPositions, PositionList enemySmartPositions);
// Turn commit: vehicles come to rest, firing shells launch, explosions clear.
void resetPositions(Grid locations, Grid ground);
