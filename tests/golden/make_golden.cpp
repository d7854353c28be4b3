// make_golden.cpp -- finds the golden games: scripted headless games until one shows its event
//
// Usage: make_golden FOLDER, writes FOLDER/<name>.rec for every game in the table below; their
// expected outputs are then kestrow-replay's (docs/testing.md, label golden). Each game is played
// from the program's start, as the entry operation plays it: the title, P, games, the title, Q.
// A simple player (line up with the nearest enemy, turn to it, fire) plays on one seed after
// another until the game shows what the table asks for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "actors.h"
#include "application.h"
#include "assets.h"
#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamestate.h"
#include "render.h"
#include "test_support.h"

namespace {

BattlefieldArrays field;
int before[GRIDY][GRIDX];  // the battlefield as the turn being played started

constexpr int MAXTURNS = 3000;  // a game that outlasts this is left with Escape

// What a game showed.
struct Seen {
    int levelsWon = 0;
    bool lost = false;
    char killer = 0;          // 's' shell, 't' enemy tank, 'm' smart enemy, '?' unclear
    bool midWalk = false;     // an enemy tank killed the player with more enemy tanks after it
    bool paceBounds = false;  // the pace was held at 0 and at 20 with the key still down
};

enum class Phase { TITLE, PLAY, QUIT };
Phase phase = Phase::TITLE;
std::mt19937 dice;
long long seedBase = 0;
long long clockReads = 0;
int turnsInGame = 0;
bool pacePlay = false;  // the game opens with the pace keys
int paceStep = 0;
bool sawZeroHeld = false;
Seen seen;

// Both reads of a level agree, as they do within one second.
long long clock()
{
    std::memset(before, 0, sizeof before);
    return seedBase + clockReads++ / 2;
}

int facing(int code)
{
    for (int first : {TANK, TANKMOVING})
        if (inGroup(code, first))
            return code - first;
    return -1;
}

const int ARROWOF[4] = {CL_KEY_UP, CL_KEY_LEFT, CL_KEY_DOWN, CL_KEY_RIGHT};

// Lines up with the nearest enemy, turns to it and fires; now and then a random step.
void playerKeys(CL_Keys &down)
{
    int px = tankPositionX, py = tankPositionY;
    int d = facing(field.locations[py][px]);
    int best = 1000, ex = 0, ey = 0;
    for (int y = 1; y < GRIDY - 1; ++y)
        for (int x = 1; x < GRIDX - 1; ++x)
            if ((isEnemyTank(field.locations[y][x]) || isEnemySmart(field.locations[y][x])) &&
                std::abs(x - px) + std::abs(y - py) < best) {
                best = std::abs(x - px) + std::abs(y - py);
                ex = x;
                ey = y;
            }
    if (d < 0 || best == 1000)
        return;
    if (dice() % 6 == 0) {
        down[ARROWOF[dice() % 4]] = true;
        return;
    }
    int want;
    if (ex == px || ey == py)
        want = ex == px ? (ey < py ? UP : DOWN) : (ex < px ? LEFT : RIGHT);
    else if (std::abs(ex - px) < std::abs(ey - py))
        want = ex < px ? LEFT : RIGHT;
    else
        want = ey < py ? UP : DOWN;
    if ((ex == px || ey == py) && want == d)
        down[CL_KEY_SPACE] = true;
    else
        down[ARROWOF[want]] = true;
}

// Z until the pace has stayed at 0 for a turn with Z down, then X likewise at 20, then 6 again.
bool paceKeys(CL_Keys &down)
{
    if (paceStep == 0) {
        down[CL_KEY_Z] = true;
        if (speed == 0 && sawZeroHeld)
            paceStep = 1;
        sawZeroHeld = speed == 0;
        return true;
    }
    if (paceStep == 1) {
        down[CL_KEY_X] = true;
        if (speed == 20)
            paceStep = 2;
        return true;
    }
    if (paceStep == 2) {
        down[CL_KEY_X] = true;
        seen.paceBounds = speed == 20;
        paceStep = 3;
        return true;
    }
    if (paceStep == 3 && speed != 6) {
        down[CL_KEY_Z] = true;
        return true;
    }
    return false;
}

// Who destroyed the player in the turn just played, from where every vehicle stands now and the
// shells in flight at its start.
void judgeLoss()
{
    int px = tankPositionX, py = tankPositionY;
    int kinds = 0;
    for (int d = 0; d < 4; ++d) {
        int sx = px - DX[d], sy = py - DY[d];
        if (sx >= 0 && sx < GRIDX && sy >= 0 && sy < GRIDY && before[sy][sx] == SHELL + d) {
            seen.killer = 's';
            ++kinds;
            break;
        }
    }
    bool tank = false, smart = false;
    int lastTankX = -1, lastTankY = -1, killerX = -1, killerY = -1;
    for (int y = 1; y < GRIDY - 1; ++y)
        for (int x = 1; x < GRIDX - 1; ++x) {
            int c = field.locations[y][x];
            if (isEnemyTank(c)) {
                lastTankX = x;
                lastTankY = y;
            }
            int d = isEnemyTank(c)    ? (c - ENEMYTANK) % 4
                    : isEnemySmart(c) ? (c - ENEMYSMART) % 4
                                      : -1;
            if (d < 0)
                continue;
            for (int step = 1; step <= 2; ++step)
                if (x + DX[d] * step == px && y + DY[d] * step == py) {
                    (isEnemyTank(c) ? tank : smart) = true;
                    if (isEnemyTank(c)) {
                        killerX = x;
                        killerY = y;
                    }
                }
        }
    kinds += tank + smart;
    if (kinds != 1)
        seen.killer = '?';
    else if (tank)
        seen.killer = 't';
    else if (smart)
        seen.killer = 'm';
    seen.midWalk = seen.killer == 't' && (killerX != lastTankX || killerY != lastTankY);
}

int flips = 0;  // since the last pump: a turn presents at least 16 frames
bool lostBanner = false, wonBanner = false;

void flipped(const CL_Surface *last)
{
    ++flips;
    lostBanner |= last == lose;
    wonBanner |= last == win;
}

void keys(long, CL_Keys &down)
{
    bool turnEnds = flips >= FRAMES;
    flips = 0;
    if (phase == Phase::TITLE) {
        down[CL_KEY_P] = true;
        return;
    }
    if (phase == Phase::QUIT) {
        down[CL_KEY_Q] = true;
        return;
    }
    if (!turnEnds)
        return;  // the pump that closes a game
    if (lostBanner) {
        seen.lost = true;
        judgeLoss();
    } else if (wonBanner) {
        ++seen.levelsWon;
    }
    lostBanner = wonBanner = false;
    std::memcpy(before, field.locations, sizeof before);
    resetPositions(before, field.ground);
    ++turnsInGame;
    if (turnsInGame > MAXTURNS) {
        down[CL_KEY_ESCAPE] = true;
        return;
    }
    if (pacePlay && paceKeys(down))
        return;
    playerKeys(down);
}

// The entry operation's title loop, on this file's battlefield: games until the wish is met or
// the game is lost, then Q.
void playSession(int games)
{
    load_images();
    load_sounds();
    level = 7;
    speed = 6;
    for (int g = 0; g < games; ++g) {
        splashscreen->put_screen(0, 0, 0, nullptr);
        CL_Display::flip_display(false);
        phase = Phase::TITLE;
        CL_System::keep_alive();
        phase = Phase::PLAY;
        turnsInGame = 0;
        playGame(field);
    }
    splashscreen->put_screen(0, 0, 0, nullptr);
    CL_Display::flip_display(false);
    phase = Phase::QUIT;
    CL_System::keep_alive();
}

struct Golden {
    const char *name;
    int games;
    bool pace;
    bool (*wanted)(const Seen &);
};

const Golden GOLDENS[] = {
    {"won-a-level", 1, false, [](const Seen &s) { return s.levelsWon >= 1 && s.lost; }},
    {"lost-to-a-shell", 1, false, [](const Seen &s) { return s.killer == 's'; }},
    {"lost-to-an-enemy-tank", 2, false,
     [](const Seen &s) { return s.killer == 't' && !s.midWalk; }},
    {"lost-to-a-smart-enemy", 1, false, [](const Seen &s) { return s.killer == 'm'; }},
    {"pace-at-both-bounds", 1, true, [](const Seen &s) { return s.paceBounds && s.lost; }},
    {"four-levels", 2, false, [](const Seen &s) { return s.levelsWon >= 4; }},
    {"loss-mid-walk", 2, false, [](const Seen &s) { return s.midWalk; }},
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden FOLDER\n");
        return 2;
    }
    nullback::keys = keys;
    nullback::clock = clock;
    nullback::flipped = flipped;
    // Each search starts at seeds of its own, so that no two golden games are the same game.
    long long first = 1;
    for (const Golden &golden : GOLDENS) {
        std::string file = std::string(argv[1]) + "/" + golden.name + ".rec";
        bool found = false;
        first += 1000;
        for (long long attempt = first; attempt < first + 1000 && !found; ++attempt) {
            std::string error;
            if (!journal::record(file, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            seedBase = 1000000 + attempt * 100;
            clockReads = 0;
            dice.seed(static_cast<unsigned>(attempt));
            pacePlay = golden.pace;
            paceStep = 0;
            sawZeroHeld = false;
            seen = Seen();
            playSession(golden.games);
            journal::stop();
            found = golden.wanted(seen);
            if (found)
                std::printf("%s: attempt %lld\n", golden.name, attempt);
        }
        if (!found) {
            std::fprintf(stderr, "%s: no game found\n", golden.name);
            return 1;
        }
    }
    return 0;
}
