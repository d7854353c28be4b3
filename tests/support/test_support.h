// test_support.h -- what the tests, the soak and the benchmark share: a battlefield, random keys
#pragma once

#include <random>
#include <set>
#include <vector>

#include "application.h"
#include "battlefield.h"
#include "gamelib/gamelib.h"
#include "render.h"

// The two grids and the five position lists the game lends to every level, in one place.
struct BattlefieldArrays {
    int locations[GRIDY][GRIDX];
    int ground[GRIDY][GRIDX];
    int enemyTankPositions[LISTSIZE][2];
    int shellPositions[LISTSIZE][2];
    int fireShellPositions[LISTSIZE][2];
    int explosionPositions[LISTSIZE][2];
    int enemySmartPositions[LISTSIZE][2];
};

inline void playGame(BattlefieldArrays &b)
{
    playGame(b.locations, b.ground, b.enemyTankPositions, b.shellPositions, b.fireShellPositions,
             b.explosionPositions, b.enemySmartPositions);
}

inline void determinePositions(BattlefieldArrays &b)
{
    determinePositions(b.locations, b.ground, b.enemyTankPositions, b.shellPositions,
                       b.fireShellPositions, b.explosionPositions, b.enemySmartPositions);
}

inline void drawFrame(int f, BattlefieldArrays &b)
{
    drawFrame(f, b.locations, b.ground, b.enemyTankPositions, b.shellPositions,
              b.fireShellPositions, b.explosionPositions, b.enemySmartPositions);
}

// Keys of play for that many turns, each down at random and independently every turn; never
// Escape. Chosen before play, so that choosing them allocates nothing during it.
inline std::vector<std::set<int>> randomKeys(std::mt19937 &random, int turns)
{
    static const struct {
        int key;
        double chance;
    } table[] = {
        {CL_KEY_LEFT, 0.3},  {CL_KEY_UP, 0.3}, {CL_KEY_RIGHT, 0.3}, {CL_KEY_DOWN, 0.3},
        {CL_KEY_SPACE, 0.5}, {CL_KEY_Z, 0.1},  {CL_KEY_X, 0.1},
    };
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    std::vector<std::set<int>> script(turns);
    for (std::set<int> &turn : script)
        for (const auto &entry : table)
            if (coin(random) < entry.chance)
                turn.insert(entry.key);
    return script;
}
