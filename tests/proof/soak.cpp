// soak.cpp -- plays games of random keys on the recording fake, checking the battlefield every turn
//
// Usage: soak TURNS [SEED [FILE [--fail-turn N]]], from the folder that holds images/. Games start
// at levels 1 to 15 in turn, so every level is played however often the random player loses.
// SEED, the master seed (5 unless given), makes the keys and every level's seed, which the game
// takes through the clock. The run stops after the game in which a rule is first broken and exits
// with 1; that game is written to FILE (soak-failure.rec unless given) as a recording that
// kestrow-replay plays back. --fail-turn N counts turn N of the first game as broken, to show it.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "application.h"
#include "assets.h"
#include "fake_gamelib.h"
#include "gamelib/journal.h"
#include "gamestate.h"
#include "test_support.h"

namespace {

constexpr int LEVELS = 15;
constexpr int SCRIPTTURNS = 4000;  // a game that outlasts its script ends with Escape
constexpr int LISTS = 5;           // in the full scan's order: enemy tanks, shells, firing shells,
                                   // explosions, smart enemies

// The battlefield the soak lends to every game, as the entry operation does.
BattlefieldArrays field;

// A battlefield's lists in the full scan's order.
using Lists = std::array<const PositionList, LISTS>;
Lists listsOf(BattlefieldArrays &b)
{
    return {b.enemyTankPositions, b.shellPositions, b.fireShellPositions, b.explosionPositions,
            b.enemySmartPositions};
}

struct Stats {
    long turns = 0, games = 0, failures = 0;
    long runOver = 0;  // vehicles replaced by a shell launched into their cell
    long gamesWon = 0, gamesLost = 0, gamesCut = 0;
    long won[LEVELS + 1] = {}, lost[LEVELS + 1] = {}, played[LEVELS + 1] = {};
};
Stats stats;

// Where the game stands as of the last checked turn.
struct Tracker {
    int level = 0;               // the level being played, as the soak expects it
    bool levelStarts = true;     // the next turn checked is the first of a level
    bool gameOver = false;       // the next pump is the one that closes the game
    long scriptEnd = 0;          // the pump from which Escape is held
    int tanks = 0, smarts = 0;   // enemies of each kind at the last check
    bool playerRunOver = false;  // a launched shell replaced the player's tank in this level
};
Tracker tracker;

std::mt19937 levelSeeds;  // from the master seed: one seed for each level
long long levelSeed = 0;
long clockReads = 0;
long gameTurns = 0;  // turns of the game being played, as its recording counts them
long failTurn = 0;   // --fail-turn: the turn of the first game counted as broken

// Both reads of a level's build take its seed, as the game's do within one second.
long long seedOfLevel()
{
    if (clockReads++ % 2 == 0)
        levelSeed = levelSeeds();
    return levelSeed;
}

void fail(const char *what, int x, int y)
{
    ++stats.failures;
    if (stats.failures <= 20)
        std::printf("FAIL turn %ld (turn %ld of its game), level %d: %s at (%d, %d)\n", stats.turns,
                    gameTurns, tracker.level, what, x, y);
}

void dump(const int cells[GRIDY][GRIDX])
{
    for (int y = 0; y < GRIDY; ++y) {
        for (int x = 0; x < GRIDX; ++x)
            std::printf("%3d", cells[y][x]);
        std::printf("\n");
    }
}

int listIndex(int code)
{
    if (isEnemyTank(code))
        return 0;
    if (inGroup(code, SHELL))
        return 1;
    if (inGroup(code, FIRESHELL))
        return 2;
    if (code == EXPLOSION)
        return 3;
    if (isEnemySmart(code))
        return 4;
    return -1;
}

// The lists name exactly the cells of their codes, in reading order, each ended by x = 0.
void checkLists(const int cells[GRIDY][GRIDX], const Lists &scanned, const char *which)
{
    int next[LISTS] = {};
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x) {
            int k = listIndex(cells[y][x]);
            if (k < 0)
                continue;
            const int *entry = scanned[k][next[k]++];
            if (entry[0] != x || entry[1] != y)
                fail(which, x, y);
        }
    for (int k = 0; k < LISTS; ++k)
        if (scanned[k][next[k]][0] != 0)
            fail(which, scanned[k][next[k]][0], scanned[k][next[k]][1]);
}

struct Census {
    int players = 0, tanks = 0, smarts = 0, playerX = 0, playerY = 0;
};

// The rules every cell keeps, before the commit and after it.
Census checkCells(const int cells[GRIDY][GRIDX])
{
    Census census;
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x) {
            int c = cells[y][x];
            if (c < BORDER || c > ENEMYSMARTMOVING + 3)
                fail("code outside the table", x, y);
            if (!isInterior(x, y)) {
                if (c != BORDER)
                    fail("border cell without the wall", x, y);
                continue;
            }
            if (c == BORDER)
                fail("wall in the interior", x, y);
            bool shot = inGroup(c, SHELL) || inGroup(c, FIRESHELL);
            if (field.ground[y][x] == OBSTACLEGROUND && (isVehicle(c) || c == EXPLOSION))
                fail("vehicle or explosion on obstacle terrain", x, y);
            else if (field.ground[y][x] == OBSTACLEGROUND && c != OBSTACLE && !shot)
                fail("obstacle terrain without the obstacle or a shot", x, y);
            if (field.ground[y][x] != OBSTACLEGROUND && c == OBSTACLE)
                fail("obstacle over open terrain", x, y);
            if (isPlayer(c)) {
                ++census.players;
                census.playerX = x;
                census.playerY = y;
            }
            census.tanks += isEnemyTank(c);
            census.smarts += isEnemySmart(c);
        }
    if (census.players > 1)
        fail("more than one player tank", census.playerX, census.playerY);
    if (census.players == 1 && (census.playerX != tankPositionX || census.playerY != tankPositionY))
        fail("player tank away from its position", tankPositionX, tankPositionY);
    return census;
}

// Commits a copy of the turn with the game's own commit and checks what the next turn starts
// from; the game's full scan of it must agree with the cells. A copy without enemies is not
// scanned: that scan would play the win banner.
void checkCommitted(const Census &before)
{
    static BattlefieldArrays committed;
    std::memcpy(committed.locations, field.locations, sizeof committed.locations);
    std::memcpy(committed.ground, field.ground, sizeof committed.ground);
    resetPositions(committed.locations, committed.ground);
    Census after = checkCells(committed.locations);
    // A shell launched into a cell that a vehicle entered after the shot replaces the vehicle.
    if (after.players > before.players || after.tanks > before.tanks ||
        after.smarts > before.smarts)
        fail("the commit added a vehicle", 0, 0);
    if (after.players < before.players)
        tracker.playerRunOver = true;
    stats.runOver +=
        before.players + before.tanks + before.smarts - after.players - after.tanks - after.smarts;
    if (after.tanks + after.smarts == 0)
        return;
    determinePositions(committed);
    checkLists(committed.locations, listsOf(committed),
               "full scan of the committed turn disagrees with the cells");
}

// Level bookkeeping from the turn that ends a level: a lost tank ends the game.
void countLevel(const Census &census)
{
    if (tracker.levelStarts) {
        ++stats.played[tracker.level];
        tracker.levelStarts = false;
        tracker.playerRunOver = false;
    } else if (census.tanks > tracker.tanks || census.smarts > tracker.smarts) {
        fail("more enemies than the turn before", census.tanks, census.smarts);
    }
    tracker.tanks = census.tanks;
    tracker.smarts = census.smarts;
    if (nextLevel == 0) {
        if (level != tracker.level)
            fail("level changed during play", level, tracker.level);
        return;
    }
    tracker.levelStarts = true;
    // A loss sets the level to 15, so on level 15 only the missing tank tells, unless a
    // launched shell had replaced it earlier: then no shot can reach it and the level is won.
    bool lost =
        tracker.level == LEVELS ? census.players == 0 && !tracker.playerRunOver : level == LEVELS;
    if (lost) {
        if (census.players != 0)
            fail("level lost with the player's tank still there", tankPositionX, tankPositionY);
        ++stats.lost[tracker.level];
        ++stats.gamesLost;
        tracker.gameOver = true;
    } else {
        if (level != tracker.level)
            fail("level won changed the level number", level, tracker.level);
        if (census.tanks + census.smarts != 0)
            fail("level won with enemies left", census.tanks, census.smarts);
        ++stats.won[tracker.level];
        if (tracker.level == LEVELS) {
            ++stats.gamesWon;
            tracker.gameOver = true;
        }
        ++tracker.level;
    }
}

// At the pump that ends a turn the lists are those of its second scan, which the frames drew,
// and nothing has changed the cells since; the commit follows the pump.
void onPump(long pump)
{
    if (tracker.gameOver)
        return;  // the pump that closes the game, after its last turn
    ++stats.turns;
    ++gameTurns;
    long failuresBefore = stats.failures;
    if (stats.games == 0 && gameTurns == failTurn)
        fail("the turn asked for with --fail-turn", 0, 0);
    Census census = checkCells(field.locations);
    checkLists(field.locations, listsOf(field), "second scan's lists disagree with the cells");
    countLevel(census);
    checkCommitted(census);
    if (pump >= tracker.scriptEnd && !tracker.gameOver) {
        ++stats.gamesCut;
        tracker.gameOver = true;
    }
    if (stats.failures > failuresBefore && failuresBefore < 3)
        dump(field.locations);
}

// Plays one game, recorded; a game that broke a rule is written to failureFile.
void playOneGame(std::mt19937 &random, const char *failureFile)
{
    fake::reset();
    fake::recording = false;
    fake::keys = randomKeys(random, SCRIPTTURNS);
    fake::onPump = onPump;
    fake::clock = seedOfLevel;
    level = 1 + static_cast<int>(stats.games % LEVELS);
    tracker = Tracker();
    tracker.level = level;
    tracker.scriptEnd = SCRIPTTURNS;
    gameTurns = 0;
    int startLevel = level, startPace = speed;
    long failuresBefore = stats.failures;
    std::string error;
    journal::record("", error);
    playGame(field);
    ++stats.games;
    if (!tracker.gameOver)
        fail("the game ended on its own before its last turn", 0, 0);
    if (level != 1)
        fail("the game left a level other than 1", level, 0);
    if (stats.failures > failuresBefore) {
        if (journal::writeTo(failureFile, startLevel, startPace))
            std::printf("the failing game is in %s: kestrow-replay %s plays it back\n", failureFile,
                        failureFile);
        else
            std::printf("cannot write the failing game to %s\n", failureFile);
    }
    journal::stop();
}

void report()
{
    std::printf("turns played %ld, games %ld (%ld won through level 15, %ld lost, %ld ended with "
                "Escape)\n",
                stats.turns, stats.games, stats.gamesWon, stats.gamesLost, stats.gamesCut);
    long won = 0, lost = 0;
    std::printf("level  played  won  lost\n");
    for (int l = 1; l <= LEVELS; ++l) {
        std::printf("%5d %7ld %4ld %5ld\n", l, stats.played[l], stats.won[l], stats.lost[l]);
        won += stats.won[l];
        lost += stats.lost[l];
    }
    std::printf("levels won %ld, lost %ld; vehicles replaced by a launched shell %ld; "
                "failures %ld\n",
                won, lost, stats.runOver, stats.failures);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc == 5 || argc > 6 || (argc == 6 && std::strcmp(argv[4], "--fail-turn"))) {
        std::fprintf(stderr, "usage: %s TURNS [SEED [FILE [--fail-turn N]]]\n", argv[0]);
        return 2;
    }
    long target = std::atol(argv[1]);
    unsigned master = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 5u;
    const char *failureFile = argc > 3 ? argv[3] : "soak-failure.rec";
    failTurn = argc > 5 ? std::atol(argv[5]) : 0;
    std::printf("master seed %u\n", master);
    std::mt19937 random(master);
    levelSeeds.seed(master ^ 0x5eed5eedu);
    fake::recording = false;
    load_images();  // from the folder that holds images/
    load_sounds();
    while (stats.turns < target && stats.failures == 0)
        playOneGame(random, failureFile);
    report();
    for (int l = 1; l <= LEVELS; ++l)
        if (stats.played[l] == 0)
            fail("a level was never played", l, 0);
    return stats.failures == 0 ? 0 : 1;
}
