// render.cpp -- the draw operations: terrain, level indicator, sprites, flashes and explosions
#include "render.h"

#include "assets.h"
#include "gamestate.h"

// Terrain value to picture; values 4 and above share ground4.
static CL_Surface *groundPicture(int value)
{
    switch (value) {
    case 0: return ground0;
    case 1: return ground1;
    case 2: return ground2;
    case 3: return ground3;
    default: return value >= 4 && value < TERRAINVALUES ? ground4 : nullptr;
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

// The level number sits right of the label, which is this wide.
constexpr int LABELWIDTH = 64;

void drawLevel()
{
    CL_Surface *const numbers[LASTLEVEL] = {num1, num2,  num3,  num4,  num5,  num6,  num7, num8,
                                            num9, num10, num11, num12, num13, num14, num15};
    levelNum->put_screen(0, 0, 0, nullptr);
    // A level outside the game's range, never seen in play, shows the last number.
    int shown = level >= 1 && level <= LASTLEVEL ? level : LASTLEVEL;
    numbers[shown - 1]->put_screen(LABELWIDTH, 0, 0, nullptr);
}

// Draws the vehicle or shell in (x, y) if its code belongs to the group starting at resting
// (still) or moving (sliding in from the cell behind, SLIDESTEP pixels a frame); resting -1 has
// no still code.
static void drawSprite(int x, int y, int code, int resting, int moving,
                       CL_Surface *const pictures[4], int frame)
{
    int px = x * PIXELS;
    int py = y * PIXELS;
    int direction;
    if (inGroup(code, moving)) {
        direction = code - moving;
        int behind = PIXELS - SLIDESTEP * frame;  // how far the picture still lags behind its cell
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

    // The flash picture of each frame, two frames each, and the shell itself in the settled frame.
    // From FLASHAHEAD on they show on the next cell, where the shell goes.
    constexpr int SHELLPICTURE = 8;
    constexpr int FLASHAHEAD = 12;
    static const int flash[FRAMES + 1] = {0, 0, 1, 1, 2, 2, 3, 3,           4,
                                          4, 5, 5, 6, 6, 7, 7, SHELLPICTURE};

    int code = locations[y][x];
    if (!inGroup(code, FIRESHELL) || frame < 0 || frame > FRAMES)
        return;
    int direction = code - FIRESHELL;
    int px = x * PIXELS;
    int py = y * PIXELS;
    if (frame >= FLASHAHEAD) {
        px += DX[direction] * PIXELS;
        py += DY[direction] * PIXELS;
    }
    int n = flash[frame];
    CL_Surface *picture = n == SHELLPICTURE ? shells[direction] : flashes[direction][n];
    picture->put_screen(px, py, 0, nullptr);
}

void drawExplosion(int x, int y, int frame)
{
    // Grows through four pictures and shrinks back, two frames each, the largest for four.
    static const int stage[FRAMES] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1, 0, 0};
    CL_Surface *const pictures[4] = {explosion0, explosion1, explosion2, explosion3};
    if (frame < 0 || frame >= FRAMES)
        return;
    pictures[stage[frame]]->put_screen(x * PIXELS, y * PIXELS, 0, nullptr);
}

void drawEnemies(int f, Grid locations, PositionList enemyTankPositions,
                 PositionList enemySmartPositions)
{
    for (int i = 0; enemyTankPositions[i][0] != 0; ++i)
        drawEnemyTank(enemyTankPositions[i][0], enemyTankPositions[i][1], locations, f);
    for (int i = 0; enemySmartPositions[i][0] != 0; ++i)
        drawEnemySmart(enemySmartPositions[i][0], enemySmartPositions[i][1], locations, f);
}

void drawExplosions(int f, PositionList explosionPositions)
{
    for (int i = 0; explosionPositions[i][0] != 0; ++i)
        drawExplosion(explosionPositions[i][0], explosionPositions[i][1], f);
}

constexpr int BANNERX = 288;  // pixel of the banner's top-left corner
constexpr int BANNERY = 192;

void drawBanner(char outcome)
{
    (outcome == 'w' ? win : lose)->put_screen(BANNERX, BANNERY, 0, nullptr);
}

void showFrame(int millis)
{
    CL_Display::flip_display(false);
    CL_System::sleep(millis);
}

void holdFrame(int millis) { CL_System::sleep(millis); }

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
    drawEnemies(f, locations, enemyTankPositions, enemySmartPositions);
    drawExplosions(f, explosionPositions);
}
