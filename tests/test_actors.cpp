// test_actors.cpp -- passability, the vehicles, firing, shell flight and the end-of-level sequence
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actors.h"
#include "assets.h"
#include "fake_gamelib.h"
#include "gamestate.h"
#include "test_support.h"

namespace {

// The banner sequence draws pictures, so they are loaded once for the whole suite.
class Pictures : public ::testing::Environment {
    // Google Test calls this once, before the first test. The files are found by relative path, so
    // the working directory must hold images/.
    void SetUp() override
    {
        load_images();
        load_sounds();
    }
};
// The variable exists only so that the registration runs during static initialization, before the
// tests start. Google Test takes ownership of the environment and deletes it, so nothing here may.
const auto *const pictures = ::testing::AddGlobalTestEnvironment(new Pictures);

constexpr int Z = CL_KEY_Z, X = CL_KEY_X, SPACE = CL_KEY_SPACE;
constexpr int L = CL_KEY_LEFT, U = CL_KEY_UP, R = CL_KEY_RIGHT, D = CL_KEY_DOWN;

// Seeds rand so that each of its next draws passes the matching test.
void arrangeDraws(std::vector<std::function<bool(int)>> tests)
{
    // Tries seeds upwards from 1 until one fits. There is no upper limit, so a set of tests that
    // no sequence of draws can pass would loop forever.
    for (unsigned seed = 1;; ++seed) {
        srand(seed);
        bool all = true;
        // Once a test has failed, the short circuit skips the remaining draws; that is harmless
        // because the next seed starts a new sequence.
        for (const auto &test : tests)
            all = all && test(rand());
        if (all) {
            // Seeds again to rewind: the search has used up the matching draws, and the code under
            // test must receive them from the first one on.
            srand(seed);
            return;
        }
    }
}

// Makes the next draw leave remainder r when divided by 20, the value an enemy tank picks its
// action by. A draw of 46, for example, counts as 6.
void arrangeTankDraw(int r)
{
    arrangeDraws({[r](int v) { return v % 20 == r; }});
}

// A smart enemy acts in a turn when its draw divided by 50 is a multiple of 3. A draw of 170 gives
// 3 and is active; 149 gives 2 and is not.
void arrangeSmartDraw(bool active)
{
    arrangeDraws({[active](int v) { return ((v / 50) % 3 == 0) == active; }});
}

// The picture kind of a log line, so that a frame reads as a short sentence.
std::string kind(const std::string &line)
{
    // The banners match only at position 288 192, so one drawn elsewhere keeps its full log line
    // and fails the comparison. The level picture and its digits share one word, so together they
    // read as a single run.
    static const std::pair<const char *, const char *> kinds[] = {
        {"draw images/ground/", "ground"},
        {"draw images/other/level.png", "level"},
        {"draw images/other/num", "level"},
        {"draw images/tank/", "tank"},
        {"draw images/enemy tank/", "enemytank"},
        {"draw images/enemy smart/", "smart"},
        {"draw images/other/explosion", "explosion"},
        {"draw images/other/win.png 288 192", "win"},
        {"draw images/other/lose.png 288 192", "lose"}};
    for (const auto &k : kinds)
        if (line.rfind(k.first, 0) == 0)
            return k.second;
    // Lines that match no kind, such as "flip" or "sleep 180", stand for themselves.
    return line;
}

// The log cut after every sleep, each run of draws of one kind written as one word.
std::vector<std::string> frames()
{
    std::vector<std::string> result;
    std::string frame, last;
    for (const std::string &line : fake::log) {
        std::string k = kind(line);
        // Only a change of kind adds a word, so a full screen of ground tiles becomes a single
        // "ground". The separating space is left out at the start of a frame.
        if (k != last)
            frame += (frame.empty() ? "" : " ") + k;
        last = k;
        // The sleep closes the frame and is its last word. Clearing `last` as well makes the next
        // frame write its first word even if it equals the one just written; two sleeps in a row
        // therefore give a frame that is just "sleep 180".
        if (line.rfind("sleep", 0) == 0) {
            result.push_back(frame);
            frame.clear();
            last.clear();
        }
    }
    // Keeps whatever was logged after the last sleep, so that stray calls at the end show up as an
    // extra frame instead of being lost.
    if (!frame.empty())
        result.push_back(frame);
    return result;
}

// The lists are left stale by clear(): the sequence must rescan before it draws.
class Actors : public ::testing::Test, protected BattlefieldArrays {
protected:
    void SetUp() override { clear(); }

    // An empty field walled by the border, open terrain, the player's tank out of the way.
    void clear()
    {
        // Tests that loop over cases call clear() for each one, so the log, the sounds, the key
        // script and the pump count of the previous case must go too.
        fake::reset();
        for (int y = 0; y < GRIDY; ++y)
            for (int x = 0; x < GRIDX; ++x) {
                ground[y][x] = 0;
                locations[y][x] = isInterior(x, y) ? EMPTY : BORDER;
            }
        // Each list holds one entry for (2, 1) and then the closing x = 0. A sequence drawing from
        // these lists without a new scan would miss the vehicles and explosions that the test has
        // placed.
        for (auto *list : {enemyTankPositions, explosionPositions, enemySmartPositions}) {
            list[0][0] = 2;  // a stale entry naming an empty cell
            list[0][1] = 1;
            list[1][0] = 0;
        }
        // Only the position is set; the cell itself stays empty until a test calls player().
        tankPositionX = 16;
        tankPositionY = 12;
        // Level 3 differs from the 15 that a loss sets, and pace 6 gives the 180 ms sleeps that
        // the sequence tests expect, at 30 ms for each unit.
        level = 3;
        nextLevel = 0;
        speed = 6;
    }

    // Terrain and cell are set together, because the terrain is what brings the obstacle back
    // after a shell has passed over it.
    void obstacle(int x, int y)
    {
        ground[y][x] = OBSTACLEGROUND;
        locations[y][x] = OBSTACLE;
    }
    // Keeps the tank's recorded position and its cell in step. The code may also be EXPLOSION, for
    // a tank that has already been destroyed.
    void player(int x, int y, int code)
    {
        tankPositionX = x;
        tankPositionY = y;
        locations[y][x] = code;
    }
    // Flattens the field row by row, so cell (x, y) is at index y * GRIDX + x. Comparing whole
    // grids also catches changes to cells that a test did not expect to be touched.
    std::vector<int> grid() const
    {
        return std::vector<int>(&locations[0][0], &locations[0][0] + GRIDX * GRIDY);
    }
    // The cell and its neighbours up, left, down and right.
    std::vector<int> cross(int x, int y) const
    {
        return {locations[y][x], locations[y - 1][x], locations[y][x - 1], locations[y + 1][x],
                locations[y][x + 1]};
    }

    // Scripts a single pump and performs it at once. It works once after each clear(): a second
    // call would find the pump count at 1, past the end of the new script, and read Escape and Q
    // instead. Tests of several turns fill fake::keys themselves.
    void press(std::set<int> keys)
    {
        fake::keys = {keys};
        CL_System::keep_alive();
    }
    void tank()
    {
        tankUpdate(locations, ground, enemyTankPositions, explosionPositions, enemySmartPositions);
    }
    void enemyTank(int x, int y)
    {
        enemyTankUpdate(x, y, locations, ground, enemyTankPositions, explosionPositions,
                        enemySmartPositions);
    }
    void smart(int x, int y)
    {
        enemySmartUpdate(x, y, locations, ground, enemyTankPositions, explosionPositions,
                         enemySmartPositions);
    }
    void fire(int x, int y)
    {
        fireShell(x, y, locations, ground, enemyTankPositions, explosionPositions,
                  enemySmartPositions);
    }
    void shell(int x, int y)
    {
        shellUpdate(x, y, locations, ground, enemyTankPositions, explosionPositions,
                    enemySmartPositions);
    }
    void sequence(char outcome)
    {
        drawWinLose(locations, ground, outcome, enemyTankPositions, explosionPositions,
                    enemySmartPositions);
    }
    // Every sound asked for, a frame shown to start whatever is still asked for.
    std::vector<std::string> heard()
    {
        // The fake moves sounds into its heard list only at a flip. If the code under test drew no
        // frame, this is flip 1; after a sequence of 16 frames it is flip 17, so a sound asked for
        // too late would show by its number.
        CL_Display::flip_display(false);
        return fake::heard;
    }
};

// ---- passability and the move step

TEST_F(Actors, OnlyAnEmptyNeighbourIsPassable)
{
    // Runs through the whole range of cell codes, the last being the fourth direction of a moving
    // smart enemy. The code is placed in (6, 5), the right-hand neighbour of the position asked
    // about.
    for (int code = BORDER; code <= ENEMYSMARTMOVING + 3; ++code) {
        SCOPED_TRACE(code);
        locations[5][6] = code;
        EXPECT_EQ(passable(locations, 'r', 5, 5), code == EMPTY);
    }
}

TEST_F(Actors, TheBorderBlocksFromEveryEdge)
{
    struct Case {
        int x, y;
        char out, in;
    };
    // One position on each side and two corners. The step out must fail, and the step in from the
    // same position must succeed, so a function that refused everything along the edge would not
    // pass.
    const Case cases[] = {{5, 1, 'u', 'd'},  {1, 5, 'l', 'r'}, {5, 13, 'd', 'u'},
                          {18, 5, 'r', 'l'}, {1, 1, 'u', 'r'}, {18, 13, 'r', 'u'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + c.out);
        EXPECT_FALSE(passable(locations, c.out, c.x, c.y));
        EXPECT_TRUE(passable(locations, c.in, c.x, c.y));
    }
}

TEST_F(Actors, APositionOutsideTheInteriorOrABadLetterIsNotPassable)
{
    struct Case {
        int x, y;
        char letter;
    };
    // Every neighbour named here is an empty interior cell.
    const Case cases[] = {{0, 5, 'r'}, {19, 5, 'l'}, {5, 0, 'd'}, {5, 14, 'u'},
                          {5, 5, 'x'}, {5, 5, 'U'},  {5, 5, '\0'}};
    // The first four positions lie on the border and the last three have a letter that names no
    // direction, capital U included. As the neighbours are free, only the check of the position or
    // the letter can give the refusal.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + c.letter);
        EXPECT_FALSE(passable(locations, c.letter, c.x, c.y));
    }
}

TEST_F(Actors, ABlockedVehicleOnlyTurns)
{
    // One code for each kind of thing that can stand in a cell, apart from the border, which has
    // its own test. Shells and explosions block a vehicle just as obstacles do.
    const int blockers[] = {OBSTACLE,   TANK + DOWN,       ENEMYTANKMOVING + LEFT,
                            SHELL + UP, FIRESHELL + RIGHT, EXPLOSION,
                            ENEMYSMART};
    for (int blocker : blockers) {
        SCOPED_TRACE(blocker);
        clear();
        player(5, 5, TANK + RIGHT);
        locations[4][5] = blocker;
        press({U});
        tank();
        // The tank now faces up but keeps the code of a vehicle at rest, and the blocker is
        // untouched.
        EXPECT_EQ(cross(5, 5), (std::vector<int>{TANK + UP, blocker, EMPTY, EMPTY, EMPTY}));
        EXPECT_EQ(tankPositionY, 5);
    }
}

TEST_F(Actors, CellsVacatedInATurnAreFreeAndCellsEnteredAreNot)
{
    // Row 5: an enemy tank, the player, an empty cell, another enemy tank.
    player(5, 5, TANK + RIGHT);
    locations[5][4] = ENEMYTANK + UP;
    locations[5][7] = ENEMYTANK + UP;
    // Draw 6 sends the first enemy right and draw 4 sends the second one left. Both are arranged
    // before the player's update, so this relies on that update taking no draw of its own.
    arrangeDraws({[](int r) { return r % 20 == 6; }, [](int r) { return r % 20 == 4; }});
    press({R});
    // The order matters: the player must go from column 5 to 6 first, which frees 5 for the enemy
    // on the left and blocks 6 for the one on the right.
    tank();
    enemyTank(4, 5);  // right, into the cell the player left
    enemyTank(7, 5);  // left, into the cell the player entered
    EXPECT_EQ(locations[5][4], EMPTY);
    EXPECT_EQ(locations[5][5], ENEMYTANKMOVING + RIGHT);
    EXPECT_EQ(locations[5][6], TANKMOVING + RIGHT);
    // The second enemy has turned left but could not move, so it is still at rest in its own cell.
    EXPECT_EQ(locations[5][7], ENEMYTANK + LEFT);
}

// ---- the player

TEST_F(Actors, ZAndXChangeThePaceWithinItsBounds)
{
    // A step of the pace clicks, faster or slower, with the next frame.
    const std::string faster = "sounds/faster.wav at flip 1",
                      slower = "sounds/slower.wav at flip 1";
    struct Case {
        int before;
        std::set<int> keys;
        int after;
        std::vector<std::string> heard;
    };
    // The pace moves in steps of 2 between 0 and 20, a lower number being faster. Z is tried
    // first, and X counts only when Z could change nothing: from 6 both keys give 4, but from 0
    // they give 2. At a bound with no step made, no click is heard.
    const Case cases[] = {{6, {Z}, 4, {faster}},      {0, {Z}, 0, {}},
                          {6, {X}, 8, {slower}},      {20, {X}, 20, {}},
                          {6, {Z, X}, 4, {faster}},   {0, {Z, X}, 2, {slower}},
                          {20, {Z, X}, 18, {faster}}, {6, {}, 6, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        clear();
        player(5, 5, TANK + RIGHT);
        speed = c.before;
        press(c.keys);
        tank();
        EXPECT_EQ(speed, c.after);
        EXPECT_EQ(heard(), c.heard);
    }
}

TEST_F(Actors, HoldingZAndXFromTheFastestPaceAlternates)
{
    // At pace 0 Z has no effect, so X slows to 2; on the next turn Z works again and returns to 0.
    // Four pumps are scripted because each turn uses up one.
    player(5, 5, TANK + RIGHT);
    speed = 0;
    fake::keys = {{Z, X}, {Z, X}, {Z, X}, {Z, X}};
    std::vector<int> paces;
    for (int turn = 0; turn < 4; ++turn) {
        CL_System::keep_alive();
        tank();
        paces.push_back(speed);
    }
    EXPECT_EQ(paces, (std::vector<int>{2, 0, 2, 0}));
}

TEST_F(Actors, TheFirstHeldArrowInTheOrderLeftUpRightDownWins)
{
    struct Case {
        std::set<int> keys;
        int x, y, code;
    };
    // Each row drops the winner of the row before, which shows the order one key at a time. The
    // last row checks that left also beats down when the keys between them are up.
    const Case cases[] = {{{L, U, R, D}, 4, 5, TANKMOVING + LEFT},
                          {{U, R, D}, 5, 4, TANKMOVING + UP},
                          {{R, D}, 6, 5, TANKMOVING + RIGHT},
                          {{D}, 5, 6, TANKMOVING + DOWN},
                          {{D, L}, 4, 5, TANKMOVING + LEFT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        clear();
        player(5, 5, TANK + UP);
        press(c.keys);
        tank();
        EXPECT_EQ(locations[5][5], EMPTY);
        EXPECT_EQ(locations[c.y][c.x], c.code);
        EXPECT_EQ(tankPositionX, c.x);
        EXPECT_EQ(tankPositionY, c.y);
    }
}

TEST_F(Actors, TheShotLeavesInTheOldFacingBeforeTheTankTurns)
{
    player(5, 5, TANK + UP);
    press({SPACE, R});
    tank();
    // The flash is above the old cell, where the tank was facing, while the tank has moved on to
    // the right. Had it turned first, the shot would have landed in the cell it wanted to enter
    // and blocked it.
    EXPECT_EQ(cross(5, 5),
              (std::vector<int>{EMPTY, FIRESHELL + UP, EMPTY, EMPTY, TANKMOVING + RIGHT}));
    EXPECT_EQ(tankPositionX, 6);
}

TEST_F(Actors, FiringAheadWhileMovingAheadLetsTheTankMoveOnlyIfTheShotLeftTheCellFree)
{
    struct Case {
        int a, b, afterA, afterB, x;
    };
    // a and b are the cells one and two ahead. A flash or an explosion left in a blocks the move,
    // so the tank stays in column 5. When the shot hits a vehicle in b, a is still empty and the
    // tank enters it in the same turn.
    const Case cases[] = {{EMPTY, EMPTY, FIRESHELL + RIGHT, EMPTY, 5},
                          {ENEMYTANK + LEFT, EMPTY, EXPLOSION, EMPTY, 5},
                          {EMPTY, ENEMYSMART + LEFT, TANKMOVING + RIGHT, EXPLOSION, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.afterA);
        clear();
        player(5, 5, TANK + RIGHT);
        locations[5][6] = c.a;
        locations[5][7] = c.b;
        press({SPACE, R});
        tank();
        EXPECT_EQ(locations[5][6], c.afterA);
        EXPECT_EQ(locations[5][7], c.afterB);
        EXPECT_EQ(tankPositionX, c.x);
    }
}

TEST_F(Actors, ADestroyedTankNeitherFiresNorMovesButThePaceStillChanges)
{
    // The tank's own cell shows the explosion while its position still names that cell, as after a
    // hit earlier in the turn. Firing and moving depend on the cell's code; the pace keys do not,
    // so Z still takes 6 to 4.
    player(5, 5, EXPLOSION);
    std::vector<int> before = grid();
    press({SPACE, R, Z});
    tank();
    EXPECT_EQ(grid(), before);
    EXPECT_EQ(tankPositionX, 5);
    EXPECT_EQ(speed, 4);
}

// ---- enemy tanks

TEST_F(Actors, EachEnemyTankDrawHasItsAction)
{
    // The draws that lead to the cross: the cell, then its neighbours up, left, down, right.
    struct Case {
        std::vector<int> draws;
        std::vector<int> cross;
    };
    const int still = ENEMYTANK + RIGHT;
    // Of the 20 remainders, 8 lead to an action: two go up, one down, two left, one right and two
    // fire. The other 12 leave the tank as it is. The tank starts facing right, so a shot lands in
    // the last entry of the cross.
    const Case cases[] = {
        {{1, 2}, {EMPTY, ENEMYTANKMOVING + UP, EMPTY, EMPTY, EMPTY}},
        {{3}, {EMPTY, EMPTY, EMPTY, ENEMYTANKMOVING + DOWN, EMPTY}},
        {{4, 5}, {EMPTY, EMPTY, ENEMYTANKMOVING + LEFT, EMPTY, EMPTY}},
        {{6}, {EMPTY, EMPTY, EMPTY, EMPTY, ENEMYTANKMOVING + RIGHT}},
        {{7, 8}, {still, EMPTY, EMPTY, EMPTY, FIRESHELL + RIGHT}},
        {{0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {still, EMPTY, EMPTY, EMPTY, EMPTY}}};
    for (const Case &c : cases)
        for (int r : c.draws) {
            SCOPED_TRACE(r);
            clear();
            locations[5][5] = still;
            arrangeTankDraw(r);
            enemyTank(5, 5);
            EXPECT_EQ(cross(5, 5), c.cross);
        }
}

TEST_F(Actors, AnEnemyTankMovingIntoTheBorderOnlyTurns)
{
    struct Case {
        int x, y, r, code;
    };
    // The draws 1, 4, 3 and 6 send the tank up, left, down and right, each from the cell next to
    // that side's border.
    const Case cases[] = {{5, 1, 1, ENEMYTANK + UP},
                          {1, 5, 4, ENEMYTANK + LEFT},
                          {5, 13, 3, ENEMYTANK + DOWN},
                          {18, 5, 6, ENEMYTANK + RIGHT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        clear();
        // Facing away at first, so the turn shows.
        locations[c.y][c.x] = c.code == ENEMYTANK + UP ? ENEMYTANK + DOWN : ENEMYTANK + UP;
        std::vector<int> before = grid();
        arrangeTankDraw(c.r);
        enemyTank(c.x, c.y);
        // The expected grid is the one before the move with just this cell replaced, so a border
        // cell overwritten by the tank would fail the comparison.
        before[c.y * GRIDX + c.x] = c.code;
        EXPECT_EQ(grid(), before);
    }
}

TEST_F(Actors, ADestroyedEnemyTankMakesItsDrawButDoesNotAct)
{
    locations[5][5] = EXPLOSION;
    // Finds out which value follows the arranged draw, then rewinds to the same seed for the
    // update. If the next rand() afterwards gives that value, the update took exactly one draw.
    // Draw 1 would have moved a living tank up.
    arrangeTankDraw(1);
    rand();
    int second = rand();
    arrangeTankDraw(1);
    enemyTank(5, 5);
    EXPECT_EQ(cross(5, 5), (std::vector<int>{EXPLOSION, EMPTY, EMPTY, EMPTY, EMPTY}));
    EXPECT_EQ(rand(), second);
}

// ---- smart enemies

TEST_F(Actors, ASmartEnemyFiresWhenInLineAndOtherwiseClosesTheNearerGap)
{
    // The player is at (5, 5); from (sx, sy) the smart enemy leaves `own` in its cell and
    // `code` in (cx, cy).
    struct Case {
        const char *what;
        int sx, sy, own, cx, cy, code;
    };
    // In the same row or column the enemy turns to the player and fires. Otherwise it moves along
    // the axis with the smaller distance: from (7, 10) the gaps are 2 across and 5 down, so it
    // goes left, while from (10, 7) they are 5 and 2, so it goes up.
    const Case cases[] = {{"column, player above", 5, 9, ENEMYSMART + UP, 5, 8, FIRESHELL + UP},
                          {"column, player below", 5, 1, ENEMYSMART + DOWN, 5, 2, FIRESHELL + DOWN},
                          {"row, player left", 9, 5, ENEMYSMART + LEFT, 8, 5, FIRESHELL + LEFT},
                          {"row, player right", 1, 5, ENEMYSMART + RIGHT, 2, 5, FIRESHELL + RIGHT},
                          {"dx < dy, left", 7, 10, EMPTY, 6, 10, ENEMYSMARTMOVING + LEFT},
                          {"dx < dy, right", 3, 10, EMPTY, 4, 10, ENEMYSMARTMOVING + RIGHT},
                          {"dx > dy, up", 10, 7, EMPTY, 10, 6, ENEMYSMARTMOVING + UP},
                          {"dx > dy, down", 10, 3, EMPTY, 10, 4, ENEMYSMARTMOVING + DOWN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        player(5, 5, TANK + RIGHT);
        // Facing away from the expected direction at first, so the turn shows.
        locations[c.sy][c.sx] = c.sx == 1 ? ENEMYSMART + LEFT : ENEMYSMART + RIGHT;
        arrangeSmartDraw(true);
        smart(c.sx, c.sy);
        // For a shot, `own` shows the enemy turned but still in place; for a move, the cell it
        // left is EMPTY.
        EXPECT_EQ(locations[c.sy][c.sx], c.own);
        EXPECT_EQ(locations[c.cy][c.cx], c.code);
    }
}

TEST_F(Actors, ASmartEnemyOnADiagonalInATurnWithoutActivityOrDestroyedDoesNothing)
{
    struct Case {
        const char *what;
        int sx, sy, code;
        bool active;
    };
    // At (8, 8) and (2, 2) both gaps are 3, so neither is nearer and the enemy stays still even in
    // an active turn. The other two rows stand in line with the player, where a living, active
    // enemy would fire.
    const Case cases[] = {{"diagonal", 8, 8, ENEMYSMART + RIGHT, true},
                          {"diagonal, other side", 2, 2, ENEMYSMART + RIGHT, true},
                          {"in line, not active", 5, 9, ENEMYSMART + RIGHT, false},
                          {"destroyed", 5, 9, EXPLOSION, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        player(5, 5, TANK + RIGHT);
        locations[c.sy][c.sx] = c.code;
        std::vector<int> before = grid();
        // Reads the value after the arranged draw and seeds again, so that the final check can
        // tell how many draws the update took.
        arrangeSmartDraw(c.active);
        rand();
        int second = rand();
        arrangeSmartDraw(c.active);
        smart(c.sx, c.sy);
        EXPECT_EQ(grid(), before);
        EXPECT_EQ(rand(), second);  // one draw, whatever the outcome
    }
}

TEST_F(Actors, ABlockedSmartEnemyOnlyTurns)
{
    player(5, 5, TANK + RIGHT);
    locations[10][7] = ENEMYSMART + RIGHT;
    // From (7, 10) the gaps to the player are 2 and 5, so the enemy wants to go left, straight
    // into this obstacle. It does not try the other axis instead.
    obstacle(6, 10);
    arrangeSmartDraw(true);
    smart(7, 10);
    EXPECT_EQ(locations[10][7], ENEMYSMART + LEFT);
    EXPECT_EQ(locations[10][6], OBSTACLE);
}

TEST_F(Actors, ASmartEnemyFiresOverObstaclesAndHitsWhateverStandsBetween)
{
    // Column 5 from row 5 (the player) down to row 9 (the smart enemy).
    struct Case {
        const char *what;
        std::vector<int> between, after;
    };
    // The lists run from row 6 to row 8, so the last element is the cell directly ahead of the
    // enemy in row 9. A shot reaches two cells: in the third case it passes the obstacle in row 8
    // and destroys the vehicle in row 7.
    const Case cases[] = {
        {"obstacle ahead", {EMPTY, EMPTY, OBSTACLE}, {EMPTY, EMPTY, FIRESHELL + UP}},
        {"enemy ahead", {EMPTY, EMPTY, ENEMYTANK + UP}, {EMPTY, EMPTY, EXPLOSION}},
        {"enemy behind an obstacle",
         {EMPTY, ENEMYSMART + LEFT, OBSTACLE},
         {EMPTY, EXPLOSION, OBSTACLE}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        player(5, 5, TANK + RIGHT);
        for (int n = 0; n < 3; ++n) {
            locations[6 + n][5] = c.between[n];
            // The terrain has to match the cell, since an obstacle is both a terrain and a code.
            ground[6 + n][5] = c.between[n] == OBSTACLE ? OBSTACLEGROUND : 0;
        }
        locations[9][5] = ENEMYSMART + DOWN;
        arrangeSmartDraw(true);
        smart(5, 9);
        EXPECT_EQ((std::vector<int>{locations[6][5], locations[7][5], locations[8][5]}), c.after);
        // The player is four cells from the shooter, beyond the reach of the shot itself, so the
        // tank survives and no loss sequence starts.
        EXPECT_EQ(locations[5][5], TANK + RIGHT);
        EXPECT_EQ(nextLevel, 0);
    }
}

// ---- firing

TEST_F(Actors, AShotHitsTheFirstVehicleOneOrTwoCellsAheadOrLeavesAFiringShell)
{
    // The shooter of kind `first` stands at (5, 5) facing d; A and B are the two cells ahead.
    struct Case {
        const char *what;
        int first, d, a, b, afterA, afterB;
    };
    // A is examined before B, and just one vehicle is destroyed: with vehicles in both, B is
    // unharmed. A hit in B leaves A as it was, with no flash. When neither holds a vehicle, the
    // flash overwrites A, whether that is an obstacle, a shell or an explosion.
    const Case cases[] = {
        {"open", TANK, RIGHT, EMPTY, EMPTY, FIRESHELL + RIGHT, EMPTY},
        {"over an obstacle", ENEMYTANK, UP, OBSTACLE, EMPTY, FIRESHELL + UP, EMPTY},
        {"into an oncoming shell", ENEMYSMART, LEFT, SHELL + RIGHT, EMPTY, FIRESHELL + LEFT, EMPTY},
        {"into a firing shell", ENEMYSMART, DOWN, FIRESHELL + UP, EMPTY, FIRESHELL + DOWN, EMPTY},
        {"into an explosion", TANK, LEFT, EXPLOSION, EMPTY, FIRESHELL + LEFT, EMPTY},
        {"vehicle in A", ENEMYTANK, RIGHT, ENEMYTANK + UP, EMPTY, EXPLOSION, EMPTY},
        {"vehicle in B over an obstacle", TANK, RIGHT, OBSTACLE, ENEMYSMART, OBSTACLE, EXPLOSION},
        {"vehicle in B, shell in A", ENEMYTANK, LEFT, SHELL + UP, ENEMYTANK, SHELL + UP, EXPLOSION},
        {"moving vehicle in B", ENEMYTANK, DOWN, EMPTY, ENEMYSMARTMOVING + LEFT, EMPTY, EXPLOSION},
        {"vehicles in A and B", TANK, UP, ENEMYTANKMOVING + UP, ENEMYSMART, EXPLOSION, ENEMYSMART}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        // References into the field, found by following the facing one and two steps, so after
        // fire() they read the new contents.
        int &a = locations[5 + DY[c.d]][5 + DX[c.d]];
        int &b = locations[5 + 2 * DY[c.d]][5 + 2 * DX[c.d]];
        locations[5][5] = c.first + c.d;
        a = c.a;
        b = c.b;
        fire(5, 5);
        EXPECT_EQ(locations[5][5], c.first + c.d);
        EXPECT_EQ(a, c.afterA);
        EXPECT_EQ(b, c.afterB);
    }
}

TEST_F(Actors, OnlyAVehicleAtRestFires)
{
    // Moving vehicles are included: they have a facing, but must not fire until they are at rest
    // again.
    const int codes[] = {EMPTY,
                         TANKMOVING + RIGHT,
                         ENEMYTANKMOVING + RIGHT,
                         ENEMYSMARTMOVING + RIGHT,
                         SHELL + RIGHT,
                         FIRESHELL + RIGHT,
                         EXPLOSION};
    for (int code : codes) {
        SCOPED_TRACE(code);
        clear();
        locations[5][5] = code;
        // A target two cells to the right, within reach, so a wrongly fired shot would show as an
        // explosion even if it left no flash.
        locations[5][7] = ENEMYTANK;
        std::vector<int> before = grid();
        fire(5, 5);
        EXPECT_EQ(grid(), before);
    }
}

TEST_F(Actors, AShooterFacingTheBorderFiresNothingAndOneCellAwayFiresIntoTheLastCell)
{
    struct Case {
        int x, y, first, d;
        bool fires;
    };
    // The first four shooters have the border directly ahead and must leave the grid unchanged.
    // The other four have one interior cell ahead and the border behind it: from (17, 5) the flash
    // goes into column 18, and the border in column 19 stays as it is.
    const Case cases[] = {{18, 5, ENEMYTANK, RIGHT, false}, {5, 13, TANK, DOWN, false},
                          {1, 5, ENEMYSMART, LEFT, false},  {5, 1, ENEMYTANK, UP, false},
                          {17, 5, ENEMYTANK, RIGHT, true},  {5, 12, TANK, DOWN, true},
                          {2, 5, ENEMYSMART, LEFT, true},   {5, 2, ENEMYTANK, UP, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        clear();
        locations[c.y][c.x] = c.first + c.d;
        std::vector<int> expected = grid();
        // The flash is the sole difference allowed between the grids.
        if (c.fires)
            expected[(c.y + DY[c.d]) * GRIDX + c.x + DX[c.d]] = FIRESHELL + c.d;
        fire(c.x, c.y);
        EXPECT_EQ(grid(), expected);
    }
}

TEST_F(Actors, AShotIsHeardByItsShooterWithItsFlashAndAHitAsItsExplosion)
{
    const std::string shot = "sounds/shot.wav at flip 1";
    const std::string enemyShot = "sounds/enemy_shot.wav at flip 1";
    const std::string explosion = "sounds/explosion.wav at flip 1";
    // The shooter stands at (x, 5); A and B are the two cells to its right.
    struct Case {
        const char *what;
        int x, shooter, a, b;
        std::vector<std::string> heard;
    };
    // A flash sounds according to who fired, but a hit is heard as an explosion without the shot.
    // The row with vehicles in both cells expects one explosion, since the shot stops at the
    // first. A shooter that may not fire, or faces the border, makes no sound.
    const Case cases[] = {
        {"the player's flash", 5, TANK + RIGHT, EMPTY, EMPTY, {shot}},
        {"an enemy tank's flash", 5, ENEMYTANK + RIGHT, EMPTY, EMPTY, {enemyShot}},
        {"a smart enemy's flash", 5, ENEMYSMART + RIGHT, OBSTACLE, EMPTY, {enemyShot}},
        {"a flash over an explosion", 5, TANK + RIGHT, EXPLOSION, EMPTY, {shot}},
        {"a vehicle in A", 5, TANK + RIGHT, ENEMYTANK, ENEMYSMART, {explosion}},
        {"a vehicle in B", 5, ENEMYSMART + RIGHT, SHELL + UP, ENEMYTANKMOVING, {explosion}},
        {"no vehicle at rest", 5, ENEMYTANKMOVING + RIGHT, EMPTY, EMPTY, {}},
        {"facing the border", 18, TANK + RIGHT, BORDER, BORDER, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        locations[5][c.x] = c.shooter;
        locations[5][c.x + 1] = c.a;
        // A shooter in column 18 has just the border cell to its right; the check keeps the write
        // for B from running past the end of the row.
        if (c.x + 2 < GRIDX)
            locations[5][c.x + 2] = c.b;
        fire(c.x, 5);
        EXPECT_EQ(heard(), c.heard);
    }
}

// ---- shell flight

TEST_F(Actors, AShellFliesIntoAnythingButAVehicleAndDestroysAVehicle)
{
    struct Case {
        const char *what;
        int target, after;
    };
    // A shell simply replaces another shell, a flash or an explosion in its way. Against a vehicle
    // the shell is used up, and the explosion takes the vehicle's cell.
    const Case cases[] = {{"empty", EMPTY, SHELL + RIGHT},
                          {"obstacle", OBSTACLE, SHELL + RIGHT},
                          {"shell", SHELL + LEFT, SHELL + RIGHT},
                          {"firing shell", FIRESHELL + UP, SHELL + RIGHT},
                          {"explosion", EXPLOSION, SHELL + RIGHT},
                          {"enemy tank", ENEMYTANK + LEFT, EXPLOSION},
                          {"moving smart enemy", ENEMYSMARTMOVING + DOWN, EXPLOSION}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        locations[5][5] = SHELL + RIGHT;
        locations[5][6] = c.target;
        shell(5, 5);
        EXPECT_EQ(locations[5][5], EMPTY);
        EXPECT_EQ(locations[5][6], c.after);
    }
}

TEST_F(Actors, AShellLeavingAnObstacleRestoresIt)
{
    obstacle(5, 5);
    // Overwrites the obstacle's code but not its terrain, the state of a shell in flight over an
    // obstacle. Leaving must rebuild the cell from the terrain, or the obstacle would be gone.
    locations[5][5] = SHELL + UP;
    shell(5, 5);
    EXPECT_EQ(locations[5][5], OBSTACLE);
    EXPECT_EQ(locations[4][5], SHELL + UP);
}

TEST_F(Actors, AShellAtTheEdgeVanishes)
{
    struct Case {
        int x, y, code, terrain, left;
    };
    // Each shell is next to the border and flies towards it. The last one is over obstacle
    // terrain, so its cell must turn back into an obstacle and not become empty.
    const Case cases[] = {{18, 5, SHELL + RIGHT, 0, EMPTY},
                          {1, 5, SHELL + LEFT, 0, EMPTY},
                          {5, 1, SHELL + UP, 0, EMPTY},
                          {5, 13, SHELL + DOWN, OBSTACLEGROUND, OBSTACLE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        clear();
        ground[c.y][c.x] = c.terrain;
        locations[c.y][c.x] = c.code;
        std::vector<int> expected = grid();
        // The shell's own cell is the one that may change; the border ahead must stay intact.
        expected[c.y * GRIDX + c.x] = c.left;
        shell(c.x, c.y);
        EXPECT_EQ(grid(), expected);
    }
}

TEST_F(Actors, ACellWithoutAShellIsLeftAlone)
{
    // A firing shell is included: it is not yet in flight, so this update must not move it.
    for (int code : {EMPTY, OBSTACLE, FIRESHELL + RIGHT, EXPLOSION, ENEMYTANK + RIGHT}) {
        SCOPED_TRACE(code);
        clear();
        locations[5][5] = code;
        std::vector<int> before = grid();
        shell(5, 5);
        EXPECT_EQ(grid(), before);
    }
}

TEST_F(Actors, ShellsWalkedInListOrderMeetAsTheTurnDecides)
{
    // Six cells along row 5 or column 5, from column or row 3; the shells are updated in
    // reading order, as the turn's scan lists them.
    struct Case {
        const char *what;
        bool column;
        std::vector<int> before, after;
    };
    const int r = SHELL + RIGHT, l = SHELL + LEFT, u = SHELL + UP, d = SHELL + DOWN;
    // With a gap, the right-flying shell enters cell 2 and the left-flying one then replaces it
    // there. Side by side, the first shell replaces the second in cell 3 and is moved again when
    // that listed cell comes up, ending in cell 4. Two shells flying left both survive, because
    // the front one moves away first.
    const Case cases[] = {{"head-on with a gap", false, {0, r, 0, l, 0, 0}, {0, 0, l, 0, 0, 0}},
                          {"head-on side by side", false, {0, 0, r, l, 0, 0}, {0, 0, 0, 0, r, 0}},
                          {"head-on in a column", true, {0, d, 0, u, 0, 0}, {0, 0, u, 0, 0, 0}},
                          {"adjacent, right", false, {0, 0, r, r, 0, 0}, {0, 0, 0, 0, r, 0}},
                          {"adjacent, down", true, {0, 0, d, d, 0, 0}, {0, 0, 0, 0, d, 0}},
                          {"adjacent, left", false, {0, 0, l, l, 0, 0}, {0, l, l, 0, 0, 0}},
                          {"adjacent, up", true, {0, 0, u, u, 0, 0}, {0, u, u, 0, 0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        // Returns a reference, so the same expression serves to place the shells and to read them
        // back, along the row or down the column.
        auto cell = [&](int n) -> int & {
            return c.column ? locations[3 + n][5] : locations[5][3 + n];
        };
        // The cells are noted before the first update, as a scan at the start of a turn would do.
        // A shell that flies into a cell still to come is therefore updated a second time.
        std::vector<int> listed;
        for (int n = 0; n < 6; ++n) {
            cell(n) = c.before[n];
            if (c.before[n] != 0)
                listed.push_back(n);
        }
        for (int n : listed) {
            if (c.column)
                shell(5, 3 + n);
            else
                shell(3 + n, 5);
        }
        std::vector<int> after;
        for (int n = 0; n < 6; ++n)
            after.push_back(cell(n));
        EXPECT_EQ(after, c.after);
    }
}

// ---- losing and winning

TEST_F(Actors, HittingThePlayerRunsTheLossSequenceWithTheExplosionShown)
{
    struct Case {
        const char *what;
        int sx, sy, code;
        bool isShell;
    };
    // The three ways a hit reaches the player: a flying shell in the next cell, a shot at a
    // vehicle directly ahead, and a shot at one two cells ahead.
    const Case cases[] = {{"shell", 4, 5, SHELL + RIGHT, true},
                          {"enemy tank, point-blank", 6, 5, ENEMYTANK + LEFT, false},
                          {"smart enemy, two cells", 5, 7, ENEMYSMART + UP, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        player(5, 5, TANK + DOWN);
        locations[c.sy][c.sx] = c.code;
        if (c.isShell)
            shell(c.sx, c.sy);
        else
            fire(c.sx, c.sy);
        EXPECT_EQ(locations[5][5], EXPLOSION);
        EXPECT_EQ(fake::calls("draw images/other/lose.png 288 192").size(), 16u);
        // There are 17 sleeps to 16 frames: one after each frame and one more at the end, each of
        // 6 * 30 ms.
        EXPECT_EQ(fake::calls("sleep"), std::vector<std::string>(17, "sleep 180"));
        int shown = 0;
        // Counts the explosion drawn on the player's cell: cells are 32 pixels wide, so (5, 5) is
        // at 160 160. The length check comes first because the subtraction would wrap around for a
        // shorter line.
        for (const std::string &line : fake::calls("draw images/other/explosion"))
            shown += line.size() > 8 && line.compare(line.size() - 8, 8, " 160 160") == 0;
        EXPECT_EQ(shown, 16);
        // A loss sets the level to 15 from whatever level was being played, here 3, and nextLevel
        // then marks the level as ended.
        EXPECT_EQ(level, 15);
        EXPECT_EQ(nextLevel, 1);
        // Written twice, the explosion is heard once, with the banner, from its first frame.
        EXPECT_EQ(heard(), (std::vector<std::string>{"sounds/explosion.wav at flip 1",
                                                     "sounds/lose.wav at flip 1"}));
    }
}

TEST_F(Actors, TheWinSequenceShowsTheSettledTankAndTheExplosionsUnderTheBanner)
{
    // The tank is still marked as moving into (6, 5), but must be drawn at its final place in
    // every frame, 6 * 32 = 192 and 5 * 32 = 160, without sliding there.
    player(6, 5, TANKMOVING + RIGHT);
    locations[9][9] = EXPLOSION;
    // This shell and the flash below must not be drawn: the expected frames contain no word for
    // them.
    locations[3][3] = SHELL + LEFT;
    locations[8][3] = FIRESHELL + UP;
    sequence('w');
    // After the 16 frames comes one more sleep with nothing drawn before it, which frames()
    // returns as an entry of its own.
    std::vector<std::string> expected(16, "ground level tank explosion win flip sleep 180");
    expected.push_back("sleep 180");
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(fake::calls("draw images/tank/"),
              std::vector<std::string>(16, "draw images/tank/tankright.png 192 160"));
    // Unlike a loss, a win leaves the level number alone; nextLevel alone signals the end of the
    // level.
    EXPECT_EQ(level, 3);
    EXPECT_EQ(nextLevel, 1);
}

TEST_F(Actors, TheLossSequenceShowsTheEnemiesMovingAndTheExplosionsUnderTheBanner)
{
    player(5, 5, EXPLOSION);
    // One enemy is in the middle of a move and the other at rest, so both ways of drawing appear
    // under the banner.
    locations[9][9] = ENEMYTANKMOVING + RIGHT;
    locations[3][12] = ENEMYSMART + LEFT;
    locations[3][3] = SHELL + LEFT;
    sequence('l');
    std::vector<std::string> expected(16,
                                      "ground level enemytank smart explosion lose flip sleep 180");
    expected.push_back("sleep 180");
    EXPECT_EQ(frames(), expected);
    // The enemy enters column 9 from column 8 and slides 2 pixels a frame: x runs from 8 * 32 =
    // 256 to 286 over the 16 frames, while y stays at 9 * 32 = 288.
    std::vector<std::string> sliding;
    for (int i = 0; i < 16; ++i)
        sliding.push_back("draw images/enemy tank/enemytankright.png " +
                          std::to_string(256 + 2 * i) + " 288");
    EXPECT_EQ(fake::calls("draw images/enemy tank/"), sliding);
    EXPECT_EQ(level, 15);
    EXPECT_EQ(nextLevel, 1);
}

TEST_F(Actors, TheSequencePausesFollowThePace)
{
    // The two ends of the pace range. At pace 0 all 17 sleeps are still called, with 0 ms; at pace
    // 20 each lasts 600 ms.
    for (int pace : {0, 20}) {
        SCOPED_TRACE(pace);
        clear();
        player(5, 5, TANK + RIGHT);
        speed = pace;
        sequence('w');
        EXPECT_EQ(fake::calls("sleep"),
                  std::vector<std::string>(17, "sleep " + std::to_string(pace * 30)));
    }
}

}  // namespace
