// render.cpp -- the draw operations: terrain, level indicator, sprites, flashes and explosions
#include "render.h"

#include "assets.h"
#include "gamestate.h"

// Terrain value to picture; values 4 to 9 share ground4.
static CL_Surface *groundPicture(int value)
{
    switch (value) {
    case 0: return ground0;
    case 1: return ground1;
    case 2: return ground2;
    case 3: return ground3;
    default: return value >= 4 && value <= 9 ? ground4 : nullptr;
    }
}

void drawBackground(Grid ground)
{
    for (int r = 0; r < GRIDY; ++r)
        for (int c = 0; c < GRIDX; ++c) {
            CL_Surface *picture = groundPicture(ground[r][c]);
            // A value the generator never makes leaves the cell undrawn.
            if (picture != nullptr)
                picture->put_screen(c * PIXELS, r * PIXELS, 0, nullptr);
        }
}

void drawLevel()
{
    CL_Surface *const numbers[] = {num1, num2, num3,  num4,  num5,  num6,  num7,
                                   num8, num9, num10, num11, num12, num13, num14};
    levelNum->put_screen(0, 0, 0, nullptr);
    CL_Surface *number = level >= 1 && level <= 14 ? numbers[level - 1] : num15;
    number->put_screen(64, 0, 0, nullptr);
}

// Draws the vehicle or shell in (x, y) if its code belongs to the group starting at resting
// (still) or moving (sliding in from the cell behind, 2 pixels a frame); resting -1 has no still
// code.
static void drawSprite(int x, int y, int code, int resting, int moving,
                       CL_Surface *const pictures[4], int frame)
{
    int px = x * PIXELS;
    int py = y * PIXELS;
    int direction;
    if (inGroup(code, moving)) {
        direction = code - moving;
        int behind = PIXELS - 2 * frame;  // how far the picture still lags behind its cell
        px -= DX[direction] * behind;
        py -= DY[direction] * behind;
    } else if (resting >= 0 && inGroup(code, resting)) {
        direction = code - resting;
    } else {
        return;
    }
    pictures[direction]->put_screen(px, py, 0, nullptr);
}

void drawTank(Grid locations, int frame)
{
    CL_Surface *const pictures[4] = {tankUp, tankLeft, tankDown, tankRight};
    drawSprite(tankPositionX, tankPositionY, locations[tankPositionY][tankPositionX], TANK,
               TANKMOVING, pictures, frame);
}

void drawEnemyTank(int x, int y, Grid locations, int frame)
{
    CL_Surface *const pictures[4] = {enemyTankUp, enemyTankLeft, enemyTankDown, enemyTankRight};
    drawSprite(x, y, locations[y][x], ENEMYTANK, ENEMYTANKMOVING, pictures, frame);
}

void drawEnemySmart(int x, int y, Grid locations, int frame)
{
    CL_Surface *const pictures[4] = {enemySmartUp, enemySmartLeft, enemySmartDown, enemySmartRight};
    drawSprite(x, y, locations[y][x], ENEMYSMART, ENEMYSMARTMOVING, pictures, frame);
}

void drawShell(int x, int y, Grid locations, int frame)
{
    // A shell moves every turn, so it is always drawn sliding.
    CL_Surface *const pictures[4] = {shellUp, shellLeft, shellDown, shellRight};
    drawSprite(x, y, locations[y][x], -1, SHELL, pictures, frame);
}

void drawFireShell(int x, int y, Grid locations, int frame)
{
    CL_Surface *const flashes[4][8] = {
        {fireShellUp0, fireShellUp1, fireShellUp2, fireShellUp3, fireShellUp4, fireShellUp5,
         fireShellUp6, fireShellUp7},
        {fireShellLeft0, fireShellLeft1, fireShellLeft2, fireShellLeft3, fireShellLeft4,
         fireShellLeft5, fireShellLeft6, fireShellLeft7},
        {fireShellDown0, fireShellDown1, fireShellDown2, fireShellDown3, fireShellDown4,
         fireShellDown5, fireShellDown6, fireShellDown7},
        {fireShellRight0, fireShellRight1, fireShellRight2, fireShellRight3, fireShellRight4,
         fireShellRight5, fireShellRight6, fireShellRight7}};
    CL_Surface *const shells[4] = {shellUp, shellLeft, shellDown, shellRight};

    // Each flash picture shows for two frames: even indices up to 15 join the odd one after them.
    int n = frame % 2 == 0 && frame <= 15 ? frame + 1 : frame;
    int code = locations[y][x];
    if (!inGroup(code, FIRESHELL) || n < 1 || n > 16)
        return;
    int direction = code - FIRESHELL;
    int px = x * PIXELS;
    int py = y * PIXELS;
    if (n >= 13) {  // the last pictures and the shell show on the next cell, where the shell goes
        px += DX[direction] * PIXELS;
        py += DY[direction] * PIXELS;
    }
    CL_Surface *picture = n == 16 ? shells[direction] : flashes[direction][(n - 1) / 2];
    picture->put_screen(px, py, 0, nullptr);
}

void drawExplosion(int x, int y, int frame)
{
    // Grows through four pictures and shrinks back, two frames each, the largest for four.
    static const int stage[16] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1, 0, 0};
    CL_Surface *const pictures[4] = {explosion0, explosion1, explosion2, explosion3};
    if (frame < 0 || frame > 15)
        return;
    pictures[stage[frame]]->put_screen(x * PIXELS, y * PIXELS, 0, nullptr);
}

void drawFrame(int f, Grid locations, Grid ground, PositionList enemyTankPositions,
               PositionList shellPositions, PositionList fireShellPositions,
               PositionList explosionPositions, PositionList enemySmartPositions)
{
    drawBackground(ground);
    drawLevel();
    for (int i = 0; shellPositions[i][0] != 0; ++i)
        drawShell(shellPositions[i][0], shellPositions[i][1], locations, f);
    for (int i = 0; fireShellPositions[i][0] != 0; ++i)
        drawFireShell(fireShellPositions[i][0], fireShellPositions[i][1], locations, f);
    drawTank(locations, f);
    for (int i = 0; enemyTankPositions[i][0] != 0; ++i)
        drawEnemyTank(enemyTankPositions[i][0], enemyTankPositions[i][1], locations, f);
    for (int i = 0; enemySmartPositions[i][0] != 0; ++i)
        drawEnemySmart(enemySmartPositions[i][0], enemySmartPositions[i][1], locations, f);
    for (int i = 0; explosionPositions[i][0] != 0; ++i)
        drawExplosion(explosionPositions[i][0], explosionPositions[i][1], f);
}
