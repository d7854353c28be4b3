// test_battlefield.cpp -- level building, the two scans and the turn commit, on small walled grids
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "actors.h"
#include "assets.h"
#include "battlefield.h"
#include "fake_gamelib.h"
#include "gamestate.h"
#include "test_support.h"

namespace {

using Cell = std::pair<int, int>;  // (x, y)
using Cells = std::vector<Cell>;

// Coordinates come as x then y, while the grids are indexed [y][x]; code that writes one of these
// to a grid has to swap them.
struct Placed {
    int x, y, code;
};

constexpr int STALE = 7;  // what the lists hold before a scan, so an entry left behind shows

// The two bands overlap in columns 12 to 18 of rows 9 to 13, so a cell there passes both checks
// and alone cannot tell which band a placement used.
bool inBottomBand(int x, int y) { return y >= 9 && y <= 13 && x >= 1 && x <= 18; }
bool inRightBand(int x, int y) { return y >= 1 && y <= 13 && x >= 12 && x <= 18; }

// Open terrain inside the border walls, and lists full of stale entries.
class Battlefield : public ::testing::Test, protected BattlefieldArrays {
protected:
    // Tests also call this by hand between the rows of a table, so it has to put back everything a
    // previous row may have changed: both grids, all five lists and the fake's record.
    void SetUp() override
    {
        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x) {
                locations[y][x] = isInterior(x, y) ? EMPTY : BORDER;
                ground[y][x] = 0;
            }
        for (PositionList list : {enemyTankPositions, shellPositions, fireShellPositions,
                                  explosionPositions, enemySmartPositions})
            for (int i = 0; i < LISTSIZE; ++i)
                list[i][0] = list[i][1] = STALE;
        fake::reset();
    }

    // Fills all five lists and also runs the victory check, so on a field without enemies it draws
    // the win banner. Tests of that case need the pictures loaded first.
    void fullScan() { determinePositions(*this); }
    // Passes no shell lists. The tests use that to show that those two lists keep their stale
    // entries, and that an empty field triggers no win sequence on this path.
    void shortScan()
    {
        determinePositions(locations, ground, enemyTankPositions, explosionPositions,
                           enemySmartPositions);
    }

    // Writes over the present field without clearing it. When two entries name the same cell, the
    // later one stays.
    void put(const std::vector<Placed> &cells)
    {
        for (const Placed &p : cells)
            locations[p.y][p.x] = p.code;
    }

    // The bool each call returns adds as 0 or 1, so the sum over the whole grid, border included,
    // is the number of cells of that kind.
    int count(bool (*kind)(int))
    {
        int n = 0;
        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x)
                n += kind(locations[y][x]);
        return n;
    }
};

// The entries up to the end marker are the cells expected, and every entry after it is {0, 0}.
void expectList(PositionList list, const Cells &expected)
{
    // An x of 0 marks the end of a list. The second loop goes on from the index where the first
    // stopped, so the marker entry itself must be {0, 0} too, and a stale 7 anywhere behind it
    // fails. The ASSERT leaves this helper, not the test that called it.
    Cells listed;
    int i = 0;
    for (; i < LISTSIZE && list[i][0] != 0; ++i)
        listed.emplace_back(list[i][0], list[i][1]);
    EXPECT_EQ(listed, expected);
    for (; i < LISTSIZE; ++i)
        ASSERT_TRUE(list[i][0] == 0 && list[i][1] == 0) << "entry " << i << " not cleared";
}

void expectUntouched(PositionList list)
{
    for (int i = 0; i < LISTSIZE; ++i)
        ASSERT_TRUE(list[i][0] == STALE && list[i][1] == STALE) << "entry " << i << " written";
}

// ---- Level building -------------------------------------------------------------------------

class LevelBuilding : public Battlefield {
protected:
    // Copied before setLocations runs, because that call sets ground to 0 under the player and
    // under each enemy; afterwards the drawn value of those cells can no longer be read from
    // ground.
    int terrain[GRIDY][GRIDX];  // the terrain as randomGenerate drew it

    // Builds a level with the clock stopped at a second of the level's own, so that both
    // seedings use it; returns that second.
    time_t build(int level)
    {
        // Level 3, for example, gives 1700000291, so neighbouring levels do not share a random
        // sequence.
        const time_t seed = 1700000000 + 97 * level;
        // The seed is captured by value because the clock function stays installed after build
        // returns, when a reference to the local would dangle.
        fake::clock = [seed] { return static_cast<long long>(seed); };
        randomGenerate(ground);
        std::memcpy(terrain, ground, sizeof terrain);
        setLocations(locations, ground, level);
        return seed;
    }
};

// The enemies in the order the draws from a fresh `seed` place them: each run of placements
// starts in the bottom band and alternates, three draws an enemy (row, column, direction).
std::vector<Placed> predictPlacements(time_t seed, int tanks, int smarts)
{
    // This reseeds the shared rand sequence, so call it after the level is built, not between the
    // building steps. The enemy draws start again from the first number of the seed and do not
    // continue after the terrain draws.
    srand(static_cast<unsigned>(seed));
    std::vector<Placed> placed;
    // The index restarts at 0 for the second kind, and with it the band order: 2 tanks and 1 smart
    // enemy go bottom, right, bottom.
    for (auto [count, base] : {std::pair{tanks, ENEMYTANK}, std::pair{smarts, ENEMYSMART}})
        for (int i = 0; i < count; ++i) {
            bool bottom = i % 2 == 0;
            // The declarators of one declaration are evaluated left to right, which fixes which
            // draw becomes the row, the column and the direction.
            int row = rand(), column = rand(), direction = rand();
            // For draws of 25 for both row and column, the bottom band gives x = 25 % 18 + 1 = 8
            // and y = 25 % 5 + 9 = 9, the right band x = 25 % 7 + 12 = 16 and y = 25 % 13 + 1 =
            // 13.
            placed.push_back({bottom ? column % 18 + 1 : column % 7 + 12,
                              bottom ? row % 5 + 9 : row % 13 + 1, base + direction % 4});
        }
    return placed;
}

// Border cells take a draw as well, though no obstacle is built there. The loops must run rows
// outside and columns inside, as one draw out of step shifts the rest; ASSERT therefore stops at
// the first mismatch.
TEST_F(LevelBuilding, TerrainTakesOneDrawPerCellRowByRow)
{
    time_t seed = build(1);
    srand(static_cast<unsigned>(seed));
    for (int y = 0; y < GRIDY; ++y)
        for (int x = 0; x < GRIDX; ++x)
            ASSERT_EQ(terrain[y][x], rand() % 10) << "cell " << x << "," << y;
}

TEST_F(LevelBuilding, PlacesTheLevelTableOverWallsObstaclesAndTheStartCell)
{
    // Levels outside 1 to 15, here 0, 16 and -3, are expected to get the same single tank as level
    // 1.
    const struct {
        int level, tanks, smarts;
    } table[] = {
        {1, 1, 0},  {2, 2, 0},   {3, 3, 0},  {4, 5, 0},  {5, 8, 0},  {6, 10, 0},
        {7, 0, 1},  {8, 2, 1},   {9, 5, 1},  {10, 7, 1}, {11, 0, 2}, {12, 3, 2},
        {13, 7, 2}, {14, 15, 3}, {15, 0, 5}, {0, 1, 0},  {16, 1, 0}, {-3, 1, 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        time_t seed = build(row.level);

        // A later placement on the same cell replaces the earlier one.
        std::map<Cell, int> enemies;
        // Placements go in by draw order and the map keeps the last code per cell, just as a later
        // enemy overwrites an earlier one on the grid.
        for (const Placed &p : predictPlacements(seed, row.tanks, row.smarts))
            enemies[{p.x, p.y}] = p.code;
        // Enemies that land on one cell lower the count, so the table gives only an upper limit.
        // Level 14 places 18; if two share a cell the map holds 17 entries and the exact check
        // below is skipped.
        int tanks = count(isEnemyTank), smarts = count(isEnemySmart);
        EXPECT_LE(tanks, row.tanks);
        EXPECT_LE(smarts, row.smarts);
        if (enemies.size() == static_cast<size_t>(row.tanks + row.smarts)) {
            EXPECT_EQ(tanks, row.tanks);
            EXPECT_EQ(smarts, row.smarts);
        }

        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x) {
                SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
                auto enemy = enemies.find({x, y});
                // The order of these branches matters: the border comes first, then the start
                // cell, then the enemies, and what is left must follow the terrain alone.
                if (!isInterior(x, y)) {
                    EXPECT_EQ(locations[y][x], BORDER);
                    EXPECT_EQ(ground[y][x], terrain[y][x]);
                } else if (x == 5 && y == 5) {
                    // Cell 5,5 lies outside both bands, so this branch never hides a predicted
                    // enemy.
                    EXPECT_EQ(locations[y][x], TANK + RIGHT);
                    EXPECT_EQ(ground[y][x], 0);
                } else if (enemy != enemies.end()) {
                    EXPECT_TRUE(inBottomBand(x, y) || inRightBand(x, y));
                    EXPECT_EQ(locations[y][x], enemy->second);
                    EXPECT_EQ(ground[y][x], 0);
                } else {
                    EXPECT_EQ(locations[y][x], terrain[y][x] == OBSTACLEGROUND ? OBSTACLE : EMPTY);
                    EXPECT_EQ(ground[y][x], terrain[y][x]);
                }
            }
    }
}

// A field of obstacles, so that every placement shows in both grids.
class Placement : public Battlefield {
protected:
    // With obstacles everywhere inside, an enemy changes the code in locations and also turns the
    // terrain below it to 0, so neither change can go unnoticed.
    void SetUp() override
    {
        Battlefield::SetUp();
        for (int y = 1; y < GRIDY - 1; ++y)
            for (int x = 1; x < GRIDX - 1; ++x) {
                locations[y][x] = OBSTACLE;
                ground[y][x] = OBSTACLEGROUND;
            }
    }
};

TEST_F(Placement, DrawsRowColumnDirectionForEachEnemy)
{
    srand(3);
    // Two enemies use six draws; the seventh is a probe that shows where the sequence stands
    // afterwards.
    int draws[7];
    for (int &draw : draws)
        draw = rand();
    srand(3);
    placeEnemies(locations, ground, 2, ENEMYSMART);

    // This has to be the first rand call after the placement, or the probe would compare a later
    // number.
    EXPECT_EQ(rand(), draws[6]) << "two enemies take six draws";
    int bottomX = draws[1] % 18 + 1, bottomY = draws[0] % 5 + 9;
    int rightX = draws[4] % 7 + 12, rightY = draws[3] % 13 + 1;
    EXPECT_EQ(locations[rightY][rightX], ENEMYSMART + draws[5] % 4);
    // Both enemies may fall on the same cell, where the second replaces the first. The direction
    // of the first is therefore checked only when the cells differ.
    if (bottomX != rightX || bottomY != rightY) {
        EXPECT_EQ(locations[bottomY][bottomX], ENEMYSMART + draws[2] % 4);
    }
    EXPECT_EQ(ground[rightY][rightX], 0);
    EXPECT_EQ(ground[bottomY][bottomX], 0);
}

// The same seed repeats a run's first placements, so the cell that a run one enemy longer
// changes is that enemy's.
TEST_F(Placement, RunAlternatesBandsFromTheBottomOneAndReplacesObstacles)
{
    int before[GRIDY][GRIDX];
    int checked = 0;
    // Each round builds the field twice from the same seed, with n - 1 and then with n enemies, so
    // a difference belongs to enemy n. Odd n must lie in the bottom band, even n in the right one.
    for (int n = 1; n <= 15; ++n) {
        SetUp();
        srand(2);
        placeEnemies(locations, ground, n - 1, ENEMYTANK);
        std::memcpy(before, locations, sizeof before);
        SetUp();
        srand(2);
        placeEnemies(locations, ground, n, ENEMYTANK);

        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x)
                if (locations[y][x] != before[y][x]) {
                    SCOPED_TRACE("enemy " + std::to_string(n));
                    EXPECT_TRUE(isEnemyTank(locations[y][x]));
                    EXPECT_EQ(ground[y][x], 0);
                    EXPECT_TRUE(n % 2 == 1 ? inBottomBand(x, y) : inRightBand(x, y));
                    // An enemy that lands on an earlier one with the same direction leaves no
                    // difference and is not counted, so the total of 15 proves that each enemy was
                    // really looked at.
                    ++checked;
                }
    }
    EXPECT_EQ(checked, 15) << "an enemy landed unseen on its twin: take another seed";
}

// A second band of the first run would fall outside the bottom band most of the time.
TEST_F(Placement, EveryRunStartsInTheBottomBand)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SetUp();
        srand(seed);
        placeEnemies(locations, ground, 1, ENEMYTANK);
        placeEnemies(locations, ground, 1, ENEMYSMART);
        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x)
                if (isEnemySmart(locations[y][x])) {
                    EXPECT_TRUE(inBottomBand(x, y)) << "seed " << seed;
                }
        // Without this count the loop above would also pass when no smart enemy was placed at all.
        EXPECT_EQ(count(isEnemySmart), 1);
    }
}

TEST_F(Placement, LaterEnemyReplacesAnEarlierOne)
{
    // Equal seeds give both runs the same row, column and direction, so the smart enemy lands
    // exactly on the tank.
    srand(5);
    placeEnemies(locations, ground, 1, ENEMYTANK);
    srand(5);
    placeEnemies(locations, ground, 1, ENEMYSMART);
    EXPECT_EQ(count(isEnemyTank), 0);
    EXPECT_EQ(count(isEnemySmart), 1);
}

// ---- Scans ----------------------------------------------------------------------------------

TEST_F(Battlefield, FullScanListsEachCodeInReadingOrder)
{
    // In reading order; the codes of no list sit among them and are listed nowhere.
    const std::vector<Placed> cells = {
        {3, 2, ENEMYTANK + 2},   {5, 2, OBSTACLE},          {9, 2, SHELL + 3},
        {1, 4, ENEMYTANKMOVING}, {2, 4, TANK + 1},          {7, 4, ENEMYTANK},
        {8, 4, FIRESHELL + 2},   {18, 4, ENEMYSMART + 3},   {4, 7, EXPLOSION},
        {6, 7, TANKMOVING + 3},  {12, 9, ENEMYSMARTMOVING}, {13, 9, SHELL},
        {14, 9, FIRESHELL},      {1, 13, EXPLOSION},        {18, 13, ENEMYTANKMOVING + 3},
    };
    put(cells);
    fullScan();

    // Standing and moving enemies of a kind share one list, ordered by row and then by column: 3,2
    // is standing and 1,4 is moving.
    expectList(enemyTankPositions, {{3, 2}, {1, 4}, {7, 4}, {18, 13}});
    expectList(shellPositions, {{9, 2}, {13, 9}});
    expectList(fireShellPositions, {{8, 4}, {14, 9}});
    expectList(explosionPositions, {{4, 7}, {1, 13}});
    expectList(enemySmartPositions, {{18, 4}, {12, 9}});
    EXPECT_TRUE(fake::log.empty()) << "an enemy is left: no end-of-level sequence";
}

TEST_F(Battlefield, FullScanListsAFullField)
{
    // The largest counts of enemies, and shells on all the rest of the interior.
    Cells wantTanks, wantSmarts, wantShells;
    for (int y = 1; y < GRIDY - 1; ++y)
        for (int x = 1; x < GRIDX - 1; ++x) {
            // Numbers the interior cells from 0 in reading order, 18 to a row: cell 3,2 gives 1 *
            // 18 + 3 - 1 = 20 and is the first shell. The 15 tanks and 5 smart enemies before it
            // are the highest counts in the level table.
            int i = (y - 1) * (GRIDX - 2) + x - 1;
            int code = i < 15 ? ENEMYTANK : i < 20 ? ENEMYSMART + 1 : SHELL + 2;
            locations[y][x] = code;
            (i < 15 ? wantTanks : i < 20 ? wantSmarts : wantShells).emplace_back(x, y);
        }
    fullScan();

    expectList(enemyTankPositions, wantTanks);
    expectList(enemySmartPositions, wantSmarts);
    expectList(shellPositions, wantShells);
    expectList(fireShellPositions, {});
    expectList(explosionPositions, {});
    // Every interior cell is listed once: the lists have room for a field without an empty cell.
    int listed = 0;
    for (PositionList list : {enemyTankPositions, enemySmartPositions, shellPositions})
        for (int i = 0; list[i][0] != 0; ++i)
            ++listed;
    // The one entry left over holds the end marker, which the loop above needs in order to stop.
    EXPECT_EQ(listed, LISTSIZE - 1);
}

TEST_F(Battlefield, ShortScanSkipsRowZeroAndColumnZeroAndLeavesTheShellLists)
{
    // An enemy listed with x = 0 would read as the end of its list. The last column (19) and last
    // row (14) are scanned, though they belong to the border as well.
    put({{6, 0, ENEMYTANK},
         {0, 6, ENEMYSMART},
         {19, 3, ENEMYTANK + 1},
         {7, 14, EXPLOSION},
         {4, 5, ENEMYSMART + 2},
         {8, 8, SHELL},
         {9, 8, FIRESHELL}});
    shortScan();

    expectList(enemyTankPositions, {{19, 3}});
    expectList(explosionPositions, {{7, 14}});
    expectList(enemySmartPositions, {{4, 5}});
    expectUntouched(shellPositions);
    expectUntouched(fireShellPositions);
}

TEST_F(Battlefield, ShortScanOfAnEmptyFieldEndsEveryListAtOnceAndRunsNothing)
{
    locations[5][5] = TANK + RIGHT;
    shortScan();

    expectList(enemyTankPositions, {});
    expectList(explosionPositions, {});
    expectList(enemySmartPositions, {});
    EXPECT_TRUE(fake::log.empty());
}

// The victory check draws the win banner, so the pictures must be loaded.
class VictoryCheck : public Battlefield {
protected:
    // The handles are globals, so one load serves the whole suite; the reset in each SetUp then
    // starts the test with an empty log.
    static void SetUpTestSuite()
    {
        load_images();
        load_sounds();
    }

    void SetUp() override
    {
        Battlefield::SetUp();
        level = 3;
        nextLevel = 0;
        speed = 0;
        tankPositionX = tankPositionY = 5;
        locations[5][5] = TANK + RIGHT;
    }
};

TEST_F(VictoryCheck, FieldWithOnlyThePlayerRunsTheWinSequence)
{
    // An explosion is listed but does not count as an enemy, so the level is still won.
    locations[7][7] = EXPLOSION;
    fullScan();

    expectList(enemyTankPositions, {});
    expectList(shellPositions, {});
    expectList(fireShellPositions, {});
    expectList(explosionPositions, {{7, 7}});
    expectList(enemySmartPositions, {});
    EXPECT_EQ(fake::calls("draw images/other/win.png").size(), 16u);
    EXPECT_EQ(nextLevel, 1);
    EXPECT_EQ(fake::heard, std::vector<std::string>{"sounds/win.wav at flip 1"});
}

TEST_F(VictoryCheck, ALevelWonInBothScansOfATurnIsHeardOnce)
{
    // The commit launches a firing shell into the cell the last enemy has just entered: the next
    // turn's first scan finds no enemy left, and so does its second.
    locations[8][8] = FIRESHELL + RIGHT;
    // The shell from 8,8 replaces this tank at 9,8 during the commit, which leaves the field
    // without enemies before the first scan.
    locations[8][9] = ENEMYTANKMOVING + DOWN;
    resetPositions(locations, ground);
    fullScan();
    fullScan();
    CL_Display::flip_display(false);  // whatever is still asked for starts
    // Each scan draws the banner 16 times, so both sequences ran in full; only the sound is held
    // to one.
    EXPECT_EQ(fake::calls("draw images/other/win.png").size(), 32u);
    EXPECT_EQ(fake::heard, std::vector<std::string>{"sounds/win.wav at flip 1"});
}

TEST_F(VictoryCheck, ALevelLostWithItsLastEnemyIsHeardLostOnly)
{
    // The loss banner first, then the scan that finds no enemy left: the level has ended once.
    locations[5][5] = EXPLOSION;
    // The loss must come before the scan: the win banner is still drawn 16 times afterwards, but
    // the lose sound is the one heard.
    drawWinLose(locations, ground, 'l', enemyTankPositions, explosionPositions,
                enemySmartPositions);
    fullScan();
    CL_Display::flip_display(false);
    EXPECT_EQ(fake::calls("draw images/other/win.png").size(), 16u);
    EXPECT_EQ(fake::heard, std::vector<std::string>{"sounds/lose.wav at flip 1"});
}

TEST_F(VictoryCheck, OneEnemyOfEitherKindLeftRunsNothing)
{
    for (int code : {ENEMYTANK, ENEMYTANKMOVING + 3, ENEMYSMART + 2, ENEMYSMARTMOVING + 1}) {
        SetUp();
        // The last interior cell in reading order, so the scan has to reach the end of the field
        // before it may decide that no enemy is left.
        locations[13][18] = code;
        fullScan();
        EXPECT_TRUE(fake::log.empty()) << "code " << code;
        EXPECT_EQ(nextLevel, 0);
    }
}

// ---- Turn commit ----------------------------------------------------------------------------

class TurnCommit : public Battlefield {
protected:
    int expected[GRIDY][GRIDX];

    // Sets the cells, then expects exactly the `after` cells to change.
    void commit(const std::vector<Placed> &before, const std::vector<Placed> &after)
    {
        // The copy is taken after the starting cells are set and before the pass runs. Comparing
        // the whole grid then also catches a write to a cell that the test does not name, border
        // included.
        put(before);
        std::memcpy(expected, locations, sizeof expected);
        for (const Placed &p : after)
            expected[p.y][p.x] = p.code;
        resetPositions(locations, ground);
        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x)
                EXPECT_EQ(locations[y][x], expected[y][x]) << "cell " << x << "," << y;
    }
};

TEST_F(TurnCommit, SettlesVehiclesClearsExplosionsAndLeavesTheRest)
{
    // Firing shells are left out because they also change a neighbouring cell; the tests below
    // cover them.
    const struct {
        int code, after;
    } table[] = {
        {OBSTACLE, OBSTACLE},
        {EMPTY, EMPTY},
        {TANK, TANK},
        {TANK + 3, TANK + 3},
        {TANKMOVING, TANK},
        {TANKMOVING + 3, TANK + 3},
        {ENEMYTANK + 1, ENEMYTANK + 1},
        {ENEMYTANKMOVING, ENEMYTANK},
        {ENEMYTANKMOVING + 2, ENEMYTANK + 2},
        {SHELL, SHELL},
        {SHELL + 3, SHELL + 3},
        {EXPLOSION, EMPTY},
        {ENEMYSMART + 2, ENEMYSMART + 2},
        {ENEMYSMARTMOVING + 1, ENEMYSMART + 1},
        {ENEMYSMARTMOVING + 3, ENEMYSMART + 3},
    };
    for (const auto &row : table) {
        SCOPED_TRACE("code " + std::to_string(row.code));
        SetUp();
        commit({{6, 6, row.code}}, {{6, 6, row.after}});
    }
}

TEST_F(TurnCommit, FiringShellLaunchesIntoTheNextCellAndVacatesItsOwn)
{
    const struct {
        int direction, nextX, nextY;
    } table[] = {{UP, 6, 5}, {LEFT, 5, 6}, {DOWN, 6, 7}, {RIGHT, 7, 6}};
    for (const auto &row : table) {
        SCOPED_TRACE("direction " + std::to_string(row.direction));
        SetUp();
        commit({{6, 6, FIRESHELL + row.direction}},
               {{6, 6, EMPTY}, {row.nextX, row.nextY, SHELL + row.direction}});
    }
}

TEST_F(TurnCommit, LaunchedShellReplacesWhateverStandsInTheNextCell)
{
    for (int occupant : {OBSTACLE, TANK + 2, TANKMOVING, ENEMYTANK + 3, ENEMYTANKMOVING + 1,
                         SHELL + 1, EXPLOSION, ENEMYSMART, ENEMYSMARTMOVING + 2}) {
        SCOPED_TRACE("occupant " + std::to_string(occupant));
        SetUp();
        // Obstacle terrain under the launch cell must not matter: the shell takes the cell even
        // so.
        ground[6][8] = occupant == OBSTACLE ? OBSTACLEGROUND : 0;
        // One shell flies into a cell the pass has still to visit, one into a visited cell.
        commit({{7, 6, FIRESHELL + RIGHT},
                {8, 6, occupant},
                {10, 9, occupant},
                {11, 9, FIRESHELL + LEFT}},
               {{7, 6, EMPTY}, {8, 6, SHELL + RIGHT}, {10, 9, SHELL + LEFT}, {11, 9, EMPTY}});
    }
}

TEST_F(TurnCommit, FiringShellOverTerrainTwoLeavesAnObstacle)
{
    ground[6][6] = OBSTACLEGROUND;
    // A vacated cell takes its content from the terrain, so the obstacle comes back where the shot
    // was fired.
    commit({{6, 6, FIRESHELL + DOWN}}, {{6, 6, OBSTACLE}, {6, 7, SHELL + DOWN}});
}

TEST_F(TurnCommit, BorderStopsTheShotFromEachEdge)
{
    const Placed table[] = {
        {9, 1, FIRESHELL + UP},
        {1, 9, FIRESHELL + LEFT},
        {9, 13, FIRESHELL + DOWN},
        {18, 9, FIRESHELL + RIGHT},
    };
    // A shot against the border leaves no shell anywhere; its own cell is vacated by the terrain
    // rule, with terrain 3 counting as open like 0.
    for (const Placed &shot : table)
        for (int terrain : {0, 3, OBSTACLEGROUND}) {
            SCOPED_TRACE("shot at " + std::to_string(shot.x) + "," + std::to_string(shot.y) +
                         " over terrain " + std::to_string(terrain));
            SetUp();
            ground[shot.y][shot.x] = terrain;
            commit({shot}, {{shot.x, shot.y, terrain == OBSTACLEGROUND ? OBSTACLE : EMPTY}});
        }
}

// When a firing shell stands in another's launch cell, the one the pass visits first decides.
TEST_F(TurnCommit, NeighbouringFiringShellsFollowThePassOrder)
{
    // The pass goes in reading order. Rightward, the shell at 6,6 overwrites the one at 7,6 before
    // its visit, so that one never fires and 8,6 stays empty. Leftward, 6,6 is visited first and
    // has moved on to 5,6 when 7,6 launches into the cell it left, so both survive.
    const struct {
        const char *name;
        std::vector<Placed> before, after;
    } table[] = {
        {"facing in a row",
         {{6, 6, FIRESHELL + RIGHT}, {7, 6, FIRESHELL + LEFT}},
         {{6, 6, EMPTY}, {7, 6, SHELL + RIGHT}}},
        {"facing in a column",
         {{6, 6, FIRESHELL + DOWN}, {6, 7, FIRESHELL + UP}},
         {{6, 6, EMPTY}, {6, 7, SHELL + DOWN}}},
        {"one behind the other, rightward",
         {{6, 6, FIRESHELL + RIGHT}, {7, 6, FIRESHELL + RIGHT}},
         {{6, 6, EMPTY}, {7, 6, SHELL + RIGHT}}},
        {"one behind the other, leftward",
         {{6, 6, FIRESHELL + LEFT}, {7, 6, FIRESHELL + LEFT}},
         {{5, 6, SHELL + LEFT}, {6, 6, SHELL + LEFT}, {7, 6, EMPTY}}},
        {"one behind the other, upward",
         {{6, 6, FIRESHELL + UP}, {6, 7, FIRESHELL + UP}},
         {{6, 5, SHELL + UP}, {6, 6, SHELL + UP}, {6, 7, EMPTY}}},
        {"back to back",
         {{6, 6, FIRESHELL + LEFT}, {7, 6, FIRESHELL + RIGHT}},
         {{5, 6, SHELL + LEFT}, {6, 6, EMPTY}, {7, 6, EMPTY}, {8, 6, SHELL + RIGHT}}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        SetUp();
        commit(row.before, row.after);
    }
}

}  // namespace
