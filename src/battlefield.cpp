// battlefield.cpp -- level building, the scans that rebuild the position lists, and the turn commit
#include "battlefield.h"

#include <cstdlib>

#include "actors.h"  // drawWinLose: the full scan ends the level once no enemy is left
#include "gamelib/gamelib.h"
#include "gamestate.h"

// Enemy tanks and smart enemies placed on levels 2 to 15; every other level places one enemy tank.
constexpr int FIRSTTABLELEVEL = 2;
static const int LEVELTABLE[LASTLEVEL - FIRSTTABLELEVEL + 1][2] = {
    {2, 0}, {3, 0}, {5, 0}, {8, 0}, {10, 0}, {0, 1},  {2, 1},
    {5, 1}, {7, 1}, {0, 2}, {3, 2}, {7, 2},  {15, 3}, {0, 5},
};

// The two bands placeEnemies takes turns at, the bottom one first: rows 9 to 13 across columns
// 1 to 18, and rows 1 to 13 in columns 12 to 18. Both keep clear of the start cell.
struct Band {
    int rows, firstRow, columns, firstColumn;
};
static const Band BANDS[2] = {{5, 9, 18, 1}, {13, 1, 7, 12}};

// The seconds come through the library, so that a recorded game can be built again exactly.
static void seedWithTime() { srand(static_cast<unsigned>(CL_System::get_seconds())); }

void randomGenerate(Grid ground)
{
    seedWithTime();
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            ground[y][x] = rand() % TERRAINVALUES;
}

void setLocations(Grid locations, Grid ground, int level)
{
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            locations[y][x] = EMPTY;
    for (int x = 0; x < GRIDX; ++x)
        locations[0][x] = locations[GRIDY - 1][x] = BORDER;
    for (int y = 1; y < GRIDY - 1; ++y)
        locations[y][0] = locations[y][GRIDX - 1] = BORDER;
    for (int y = 1; y < GRIDY - 1; ++y)
        for (int x = 1; x < GRIDX - 1; ++x)
            if (ground[y][x] == OBSTACLEGROUND)
                locations[y][x] = OBSTACLE;
    // After the obstacles, so that the start cell is open even over drawn terrain 2.
    ground[STARTY][STARTX] = OPENGROUND;
    locations[STARTY][STARTX] = TANK + RIGHT;

    int tanks = 1, smarts = 0;
    if (level >= FIRSTTABLELEVEL && level <= LASTLEVEL) {
        tanks = LEVELTABLE[level - FIRSTTABLELEVEL][0];
        smarts = LEVELTABLE[level - FIRSTTABLELEVEL][1];
    }
    // Seeded again on purpose: within the same second as the terrain's seeding, the placement
    // repeats the terrain's first draws.
    seedWithTime();
    placeEnemies(locations, ground, tanks, ENEMYTANK);
    placeEnemies(locations, ground, smarts, ENEMYSMART);
}

// One draw per enemy and no second try: the enemy replaces whatever its cell held, an earlier
// enemy included, so a level may start with fewer enemies than its table row gives.
void placeEnemies(Grid locations, Grid ground, int count, int base)
{
    for (int i = 0; i < count; ++i) {
        const Band &band = BANDS[i % 2];
        int y = rand() % band.rows + band.firstRow;
        int x = rand() % band.columns + band.firstColumn;
        locations[y][x] = base + rand() % 4;  // a facing
        ground[y][x] = OPENGROUND;
    }
}

static void append(PositionList list, int &count, int x, int y)
{
    list[count][0] = x;
    list[count][1] = y;
    ++count;
}

// The end marker, and zeros over the rest: a walk over a list that the short scan rebuilds
// under it then never meets a stale entry past the new end.
static void endList(PositionList list, int count)
{
    for (int i = count; i < LISTSIZE; ++i)
        list[i][0] = list[i][1] = 0;
}

void determinePositions(Grid locations, Grid ground, PositionList enemyTankPositions,
                        PositionList shellPositions, PositionList fireShellPositions,
                        PositionList explosionPositions, PositionList enemySmartPositions)
{
    int tanks = 0, shells = 0, fireShells = 0, explosions = 0, smarts = 0;
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x) {
            int c = locations[y][x];
            if (isEnemyTank(c))
                append(enemyTankPositions, tanks, x, y);
            else if (inGroup(c, SHELL))
                append(shellPositions, shells, x, y);
            else if (inGroup(c, FIRESHELL))
                append(fireShellPositions, fireShells, x, y);
            else if (c == EXPLOSION)
                append(explosionPositions, explosions, x, y);
            else if (isEnemySmart(c))
                append(enemySmartPositions, smarts, x, y);
        }
    endList(enemyTankPositions, tanks);
    endList(shellPositions, shells);
    endList(fireShellPositions, fireShells);
    endList(explosionPositions, explosions);
    endList(enemySmartPositions, smarts);

    if (enemyTankPositions[0][0] == 0 && enemySmartPositions[0][0] == 0)
        drawWinLose(locations, ground, 'w', enemyTankPositions, explosionPositions,
                    enemySmartPositions);
}

void determinePositions(Grid locations, Grid, PositionList enemyTankPositions,
                        PositionList explosionPositions, PositionList enemySmartPositions)
{
    int tanks = 0, explosions = 0, smarts = 0;
    // Rows 1 to 14 and columns 1 to 19, the bottom row and right column of the border included
    // and the top ones left out: meant, as no enemy or explosion ever stands on the border.
    for (int y = 1; y < GRIDY; ++y)
        for (int x = 1; x < GRIDX; ++x) {
            int c = locations[y][x];
            if (isEnemyTank(c))
                append(enemyTankPositions, tanks, x, y);
            else if (c == EXPLOSION)
                append(explosionPositions, explosions, x, y);
            else if (isEnemySmart(c))
                append(enemySmartPositions, smarts, x, y);
        }
    endList(enemyTankPositions, tanks);
    endList(explosionPositions, explosions);
    endList(enemySmartPositions, smarts);
}

// The shell goes on into the next cell, whatever stands there, unless the border stops the shot;
// the cell it leaves goes back to what the level built there.
static void launch(int x, int y, Grid locations, Grid ground)
{
    int c = locations[y][x];
    int direction = c - FIRESHELL;
    int nextX = x + DX[direction], nextY = y + DY[direction];
    if (locations[nextY][nextX] != BORDER)
        locations[nextY][nextX] = c - MOVING;  // a firing shell's code less MOVING is its shell
    locations[y][x] = ground[y][x] == OBSTACLEGROUND ? OBSTACLE : EMPTY;
}

// One pass in reading order: a shell launched into a cell not yet visited is a shell in flight,
// which the pass leaves alone, so no shell moves twice.
void resetPositions(Grid locations, Grid ground)
{
    for (int y = 1; y < GRIDY - 1; ++y)
        for (int x = 1; x < GRIDX - 1; ++x) {
            int c = locations[y][x];
            if (inGroup(c, TANKMOVING) || inGroup(c, ENEMYTANKMOVING) ||
                inGroup(c, ENEMYSMARTMOVING))
                locations[y][x] = c - MOVING;
            else if (inGroup(c, FIRESHELL))
                launch(x, y, locations, ground);
            else if (c == EXPLOSION)
                locations[y][x] = EMPTY;
        }
}
