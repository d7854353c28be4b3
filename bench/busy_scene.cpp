// busy_scene.cpp -- the fixed busy level-14 scene that the frame benchmarks draw
#include "busy_scene.h"

#include <cstdio>
#include <random>

#include "assets.h"
#include "gamestate.h"

BattlefieldArrays busyScene;

bool startLibrary()
{
    try {
        CL_SetupCore::init(false);
        CL_SetupPNG::init(false);
        CL_SetupDisplay::init(false);
        CL_Display::set_videomode(SCREENWIDTH, SCREENHEIGHT, 24, false, false, true);
        load_images();
        load_sounds();
    } catch (CL_Error &err) {
        std::fprintf(stderr, "Exception caught: %s\n", err.message.c_str());
        return false;
    }
    return true;
}

void stopLibrary()
{
    CL_SetupDisplay::deinit();
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
}

int count(PositionList list)
{
    int n = 0;
    while (list[n][0] != 0)
        ++n;
    return n;
}

namespace {

// Level 14's terrain and its 15 enemy tanks and 3 smart enemies, placed from a fixed seed rather
// than the clock, with shells in flight, shots being fired and explosions on the first empty
// cells of the middle rows.
constexpr unsigned SCENE_SEED = 14;
constexpr int SCENE_ENEMY_TANKS = 15;
constexpr int SCENE_SMART_ENEMIES = 3;

void placeSeeded(std::mt19937 &random, int count, int base)
{
    while (count > 0) {
        int x = 1 + int(random() % (GRIDX - 2)), y = 1 + int(random() % (GRIDY - 2));
        if (busyScene.locations[y][x] == EMPTY) {
            busyScene.locations[y][x] = base + int(random() % 4);
            --count;
        }
    }
}

}  // namespace

void buildBusyScene()
{
    std::mt19937 random(SCENE_SEED);
    level = 14;
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            busyScene.ground[y][x] = int(random() % TERRAINVALUES);
    setLocations(busyScene.locations, busyScene.ground, level);
    // Take away the enemies the clock placed; the seed places them.
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            if ((busyScene.locations[y][x] >= ENEMYTANK && busyScene.locations[y][x] < SHELL) ||
                busyScene.locations[y][x] >= ENEMYSMART)
                busyScene.locations[y][x] = EMPTY;
    placeSeeded(random, SCENE_ENEMY_TANKS, ENEMYTANK);
    placeSeeded(random, SCENE_SMART_ENEMIES, ENEMYSMART);
    const int extras[] = {SHELL,     SHELL + 1,     SHELL + 2,     SHELL + 3, SHELL,     SHELL + 3,
                          FIRESHELL, FIRESHELL + 1, FIRESHELL + 3, EXPLOSION, EXPLOSION, EXPLOSION};
    size_t placed = 0;
    for (int y = 3; y < GRIDY - 1 && placed < sizeof extras / sizeof extras[0]; y += 2)
        for (int x = 2; x < GRIDX - 2 && placed < sizeof extras / sizeof extras[0]; x += 3)
            if (busyScene.locations[y][x] == EMPTY)
                busyScene.locations[y][x] = extras[placed++];
    determinePositions(busyScene);
    std::printf("scene \"level 14, seed %u\": %d enemy tanks, %d smart enemies, %d shells, "
                "%d explosions\n",
                SCENE_SEED, count(busyScene.enemyTankPositions),
                count(busyScene.enemySmartPositions),
                count(busyScene.shellPositions) + count(busyScene.fireShellPositions),
                count(busyScene.explosionPositions));
}

void composeFrame(int f) { drawFrame(f, busyScene); }
