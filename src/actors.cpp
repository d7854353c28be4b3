// actors.cpp -- passability, the three vehicles, firing, shell flight and the end-of-level banner
#include "actors.h"

#include <cstdlib>

#include "assets.h"
#include "gamelib/gamelib.h"
#include "gamestate.h"
#include "render.h"

static constexpr int SEQUENCEPACE = 30;  // the banner pauses are this many times `speed`

// The direction offset of a letter, or -1 for any other character.
static int directionOf(char letter)
{
    for (int d = 0; d < 4; ++d)
        if (LETTERS[d] == letter)
            return d;
    return -1;
}

bool passable(Grid locations, char direction, int x, int y)
{
    int d = directionOf(direction);
    if (d < 0 || !isInterior(x, y))
        return false;
    return locations[y + DY[d]][x + DX[d]] == EMPTY;
}

// The move step of every vehicle: turn, test, vacate, enter. `resting` is the kind's resting
// code for up. A blocked vehicle still ends up facing d. Answers whether it moved.
static bool moveStep(Grid locations, int resting, int d, int x, int y)
{
    locations[y][x] = resting + d;
    if (!passable(locations, LETTERS[d], x, y))
        return false;
    locations[y][x] = EMPTY;
    locations[y + DY[d]][x + DX[d]] = resting + MOVING + d;
    return true;
}

// The arrows in the order they are read; the first one held wins.
static const int ARROWS[4][2] = {
    {CL_KEY_LEFT, LEFT}, {CL_KEY_UP, UP}, {CL_KEY_RIGHT, RIGHT}, {CL_KEY_DOWN, DOWN}};

void tankUpdate(Grid locations, Grid ground, PositionList enemyTankPositions,
                PositionList explosionPositions, PositionList enemySmartPositions)
{
    if (CL_Keyboard::get_keycode(CL_KEY_Z) && speed != 0) {
        speed -= 2;
        fasterSound->play();
    } else if (CL_Keyboard::get_keycode(CL_KEY_X) && speed != SLOWEST) {
        speed += 2;
        slowerSound->play();
    }

    // A tank hit earlier in this turn neither fires nor moves; the pace keys above concern the
    // game rather than the tank, so they still work.
    if (!isPlayer(locations[tankPositionY][tankPositionX]))
        return;

    // Firing comes first, so the shot leaves in the facing the tank had at the start of the turn.
    if (CL_Keyboard::get_keycode(CL_KEY_SPACE))
        fireShell(tankPositionX, tankPositionY, locations, ground, enemyTankPositions,
                  explosionPositions, enemySmartPositions);

    for (const int *arrow : ARROWS) {
        if (!CL_Keyboard::get_keycode(arrow[0]))
            continue;
        int d = arrow[1];
        if (moveStep(locations, TANK, d, tankPositionX, tankPositionY)) {
            tankPositionX += DX[d];
            tankPositionY += DY[d];
        }
        return;
    }
}

// What an enemy tank does with each of its draws: 1 and 2 step up, 3 down, 4 and 5 left, 6 right,
// 7 and 8 fire, and every other draw leaves it where it is.
constexpr int STAY = -1;
constexpr int FIRE = -2;
constexpr int ENEMYTANKDRAWS = 20;
static const int ENEMYTANKACTIONS[ENEMYTANKDRAWS] = {
    STAY, UP,   UP,   DOWN, LEFT, LEFT, RIGHT, FIRE, FIRE, STAY,
    STAY, STAY, STAY, STAY, STAY, STAY, STAY,  STAY, STAY, STAY,
};

// A smart enemy acts in one turn out of three: when its draw, divided first by 50, is a multiple
// of 3.
constexpr int SMARTDIVISOR = 50;
constexpr int SMARTTURNS = 3;

void enemyTankUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                     PositionList explosionPositions, PositionList enemySmartPositions)
{
    int action = ENEMYTANKACTIONS[rand() % ENEMYTANKDRAWS];
    // The draw is made even for a tank destroyed earlier in this turn, so that the random
    // sequence does not depend on hits; such a tank then does nothing.
    if (!isEnemyTank(locations[y][x]))
        return;
    if (action == FIRE)
        fireShell(x, y, locations, ground, enemyTankPositions, explosionPositions,
                  enemySmartPositions);
    else if (action != STAY)
        moveStep(locations, ENEMYTANK, action, x, y);
}

void enemySmartUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                      PositionList explosionPositions, PositionList enemySmartPositions)
{
    bool active = (rand() / SMARTDIVISOR) % SMARTTURNS == 0;
    // As with enemy tanks, the draw is made even for a smart enemy destroyed earlier in this
    // turn, which then does nothing.
    if (!active || !isEnemySmart(locations[y][x]))
        return;

    int px = tankPositionX;
    int py = tankPositionY;
    if (x == px || y == py) {
        int d = x == px ? (y > py ? UP : DOWN) : (x > px ? LEFT : RIGHT);
        locations[y][x] = ENEMYSMART + d;
        fireShell(x, y, locations, ground, enemyTankPositions, explosionPositions,
                  enemySmartPositions);
        return;
    }

    // Step along the axis on which it is nearer to being in line; on a diagonal it waits.
    int dx = std::abs(x - px);
    int dy = std::abs(y - py);
    if (dx < dy)
        moveStep(locations, ENEMYSMART, x > px ? LEFT : RIGHT, x, y);
    else if (dx > dy)
        moveStep(locations, ENEMYSMART, y > py ? UP : DOWN, x, y);
}

// The facing of a vehicle at rest, or -1: only a vehicle at rest may fire.
static int shooterDirection(int code)
{
    for (int first : {TANK, ENEMYTANK, ENEMYSMART})
        if (inGroup(code, first))
            return code - first;
    return -1;
}

// Destroys the vehicle in (x, y). The explosion is written before the loss sequence so that the
// sequence shows it, and again afterwards as the last word on the cell; it is heard once, first.
static void destroy(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                    PositionList explosionPositions, PositionList enemySmartPositions)
{
    explosionSound->play();
    if (isPlayer(locations[y][x])) {
        locations[y][x] = EXPLOSION;
        drawWinLose(locations, ground, 'l', enemyTankPositions, explosionPositions,
                    enemySmartPositions);
    }
    locations[y][x] = EXPLOSION;
}

// The player's shot or an enemy's, by the code of the vehicle that fires.
static CL_Sound *shotOf(int code) { return isPlayer(code) ? shotSound : enemyShotSound; }

void fireShell(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
               PositionList explosionPositions, PositionList enemySmartPositions)
{
    int d = shooterDirection(locations[y][x]);
    if (d < 0)
        return;
    int ax = x + DX[d];
    int ay = y + DY[d];
    if (!isInterior(ax, ay))
        return;  // facing the border from the edge

    // The commit puts the shell two cells ahead without looking, so a vehicle one or two
    // cells ahead is hit now. B may be the border, which is never a vehicle.
    int bx = ax + DX[d];
    int by = ay + DY[d];
    if (isVehicle(locations[ay][ax]))
        destroy(ax, ay, locations, ground, enemyTankPositions, explosionPositions,
                enemySmartPositions);
    else if (isVehicle(locations[by][bx]))
        destroy(bx, by, locations, ground, enemyTankPositions, explosionPositions,
                enemySmartPositions);
    else {
        locations[ay][ax] = FIRESHELL + d;
        // Heard with the flash; a shot at point-blank range is heard as its explosion.
        shotOf(locations[y][x])->play();
    }
}

void shellUpdate(int x, int y, Grid locations, Grid ground, PositionList enemyTankPositions,
                 PositionList explosionPositions, PositionList enemySmartPositions)
{
    int code = locations[y][x];
    if (!inGroup(code, SHELL))
        return;
    int d = code - SHELL;
    // A shell flies over obstacles; the obstacle comes back behind it.
    locations[y][x] = ground[y][x] == OBSTACLEGROUND ? OBSTACLE : EMPTY;

    int tx = x + DX[d];
    int ty = y + DY[d];
    if (!isInterior(tx, ty))
        return;  // a shell reaching the edge is spent
    // Anything that is not a vehicle (empty, obstacle, shell, firing shell, explosion) is
    // flown into and replaced.
    if (isVehicle(locations[ty][tx]))
        destroy(tx, ty, locations, ground, enemyTankPositions, explosionPositions,
                enemySmartPositions);
    else
        locations[ty][tx] = code;
}

void drawWinLose(Grid locations, Grid ground, char outcome, PositionList enemyTankPositions,
                 PositionList explosionPositions, PositionList enemySmartPositions)
{
    // The level's end is heard once, with the first frame of its banner: a level won in a
    // turn's first scan is won again in its second, which shows the same banner on.
    if (nextLevel != 1)
        (outcome == 'w' ? winSound : loseSound)->play();
    determinePositions(locations, ground, enemyTankPositions, explosionPositions,
                       enemySmartPositions);
    for (int i = 0; i < FRAMES; ++i) {
        drawBackground(ground);
        drawLevel();
        if (outcome == 'w') {
            // The settled frame shows a tank that moved this turn in its cell: the winner does not
            // slide.
            drawTank(locations, SETTLEDFRAME);
        } else {
            drawEnemies(i, locations, enemyTankPositions, enemySmartPositions);
        }
        drawExplosions(i, explosionPositions);
        drawBanner(outcome);
        showFrame(speed * SEQUENCEPACE);
    }
    holdFrame(speed * SEQUENCEPACE);
    if (outcome == 'l')
        level = LASTLEVEL;  // the level loop's next step takes it past the last, ending the game
    nextLevel = 1;
}
