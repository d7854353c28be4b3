// test_render.cpp -- the draw operations: which picture lands where, frame by frame
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets.h"
#include "fake_gamelib.h"
#include "gamestate.h"
#include "render.h"

namespace {

// Checks the draw operations by comparing text: each test sets up a grid, a frame number or a
// global, calls one draw function, and compares the lines the fake library recorded with lines
// built by draw(). Comparing the whole list makes a surplus or missing picture fail as well as a
// misplaced one. Tests that draw repeatedly must call fake::reset() before each round, or draws of
// earlier rounds would still be in the list. Cells are 32 pixels wide and high, and grids are
// indexed [y][x] while the draw functions take x before y.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The images are loaded between two resets: the first gives loading a fresh fake, the
        // second lets the test start with nothing recorded. Later resets inside the tests do not
        // load again, so loaded images have to stay usable across a reset.
        fake::reset();
        load_images();
        fake::reset();
        // The array has no initialiser, so every cell must be filled before a draw function reads
        // it.
        for (auto &row : locations)
            for (int &cell : row)
                cell = EMPTY;
        tankPositionX = 5;
        tankPositionY = 5;
    }

    std::vector<std::string> draws() { return fake::calls("draw "); }

    int locations[GRIDY][GRIDX];
};

// Builds the exact line expected for one picture. x and y are pixels, not cells, so cell (3, 7) is
// written as 96, 224.
std::string draw(const std::string &file, int x, int y)
{
    return "draw images/" + file + " " + std::to_string(x) + " " + std::to_string(y);
}

TEST_F(RenderTest, BackgroundDrawsEveryCellFromItsTerrainRowByRow)
{
    int ground[GRIDY][GRIDX];
    for (int r = 0; r < GRIDY; ++r)
        for (int c = 0; c < GRIDX; ++c)
            ground[r][c] = 4 + (r + c) % 6;  // 4 to 9 all show ground4
    drawBackground(ground);
    std::vector<std::string> lines = draws();
    // 20 columns by 15 rows. Index 21 is therefore row 1, column 1, at (32, 32), and the last cell
    // is 19 * 32 = 608 by 14 * 32 = 448.
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines.front(), draw("ground/ground4.png", 0, 0));
    EXPECT_EQ(lines[21], draw("ground/ground4.png", 32, 32));
    EXPECT_EQ(lines.back(), draw("ground/ground4.png", 608, 448));
    for (const std::string &line : lines)
        EXPECT_NE(line.find("ground4.png"), std::string::npos) << line;
}

TEST_F(RenderTest, BackgroundPicksThePictureOfEachValueAndSkipsUnknownValues)
{
    // Cells not set below stay 0 and draw ground0. Only 10 and -1 draw nothing, which leaves 300 -
    // 2 = 298 lines and moves column 6 (x = 192) up to index 4.
    int ground[GRIDY][GRIDX] = {};
    const int values[] = {0, 1, 2, 3, 10, -1};
    for (int i = 0; i < 6; ++i)
        ground[0][i] = values[i];
    drawBackground(ground);
    std::vector<std::string> lines = draws();
    ASSERT_EQ(lines.size(), 298u);
    EXPECT_EQ(lines[0], draw("ground/ground0.png", 0, 0));
    EXPECT_EQ(lines[1], draw("ground/ground1.png", 32, 0));
    EXPECT_EQ(lines[2], draw("ground/ground2.png", 64, 0));
    EXPECT_EQ(lines[3], draw("ground/ground3.png", 96, 0));
    EXPECT_EQ(lines[4], draw("ground/ground0.png", 192, 0));  // cells 4 and 5 stay undrawn
}

// Levels 1 to 15 have their own number; the cases just outside that range, 0, 16 and -1, show
// num15.
TEST_F(RenderTest, LevelIndicatorShowsTheLabelAndTheNumber)
{
    const struct {
        int level;
        std::string number;
    } cases[] = {{1, "num1"},  {7, "num7"},   {14, "num14"}, {15, "num15"},
                 {0, "num15"}, {16, "num15"}, {-1, "num15"}};
    for (const auto &c : cases) {
        fake::reset();
        level = c.level;
        drawLevel();
        EXPECT_EQ(draws(), (std::vector<std::string>{draw("other/level.png", 0, 0),
                                                     draw("other/" + c.number + ".png", 64, 0)}))
            << "level " << c.level;
    }
    // level is a global that SetUp does not touch, so without this the -1 of the last case would
    // carry over into later tests.
    level = 7;
}

// Selects the draw function for a table row, so that one table can cover all four.
enum Sprite { TANKSPRITE, ENEMYTANKSPRITE, SMARTSPRITE, SHELLSPRITE };

// A moving code is stored in the cell being entered, and the picture starts one cell behind and
// gains 2 pixels a frame. Tank code 5 at (5, 4) moves up: y = 128 + 32 - 2 * frame, so 160 at
// frame 0, 130 at frame 15 and 128 at frame 16. Resting codes such as 4 and 10 ignore the frame.
TEST_F(RenderTest, SpritesSitOnTheirCellOrSlideInFromTheCellBehind)
{
    const struct {
        Sprite sprite;
        int x, y, code, frame;
        std::string expected;  // empty: nothing drawn
    } cases[] = {
        {TANKSPRITE, 5, 4, 5, 0, draw("tank/tankup.png", 160, 160)},
        {TANKSPRITE, 5, 4, 5, 15, draw("tank/tankup.png", 160, 130)},
        {TANKSPRITE, 5, 4, 5, 16, draw("tank/tankup.png", 160, 128)},
        {TANKSPRITE, 5, 5, 4, 3, draw("tank/tankright.png", 160, 160)},
        {TANKSPRITE, 6, 5, 8, 0, draw("tank/tankright.png", 160, 160)},
        {TANKSPRITE, 5, 5, 25, 3, ""},
        {ENEMYTANKSPRITE, 3, 7, 10, 0, draw("enemy tank/enemytankleft.png", 96, 224)},
        {ENEMYTANKSPRITE, 3, 7, 10, 9, draw("enemy tank/enemytankleft.png", 96, 224)},
        {ENEMYTANKSPRITE, 3, 7, 14, 1, draw("enemy tank/enemytankleft.png", 126, 224)},
        {ENEMYTANKSPRITE, 3, 7, 15, 1, draw("enemy tank/enemytankdown.png", 96, 194)},
        {ENEMYTANKSPRITE, 3, 7, 26, 0, ""},
        {SMARTSPRITE, 10, 2, 33, 4, draw("enemy smart/enemysmartright.png", 296, 64)},
        {SMARTSPRITE, 10, 2, 26, 4, draw("enemy smart/enemysmartup.png", 320, 64)},
        {SMARTSPRITE, 10, 2, 31, 4, draw("enemy smart/enemysmartleft.png", 344, 64)},
        {SMARTSPRITE, 10, 2, 9, 4, ""},
        {SHELLSPRITE, 7, 9, 19, 0, draw("shell/shelldown.png", 224, 256)},
        {SHELLSPRITE, 7, 9, 17, 8, draw("shell/shellup.png", 224, 304)},
        {SHELLSPRITE, 7, 9, 18, 16, draw("shell/shellleft.png", 224, 288)},
        {SHELLSPRITE, 7, 9, 23, 4, ""},
    };
    for (const auto &c : cases) {
        fake::reset();
        locations[c.y][c.x] = c.code;
        // drawTank receives no cell, so its position has to come from these globals; the other
        // three functions are given x and y.
        tankPositionX = c.x;
        tankPositionY = c.y;
        switch (c.sprite) {
        case TANKSPRITE: drawTank(locations, c.frame); break;
        case ENEMYTANKSPRITE: drawEnemyTank(c.x, c.y, locations, c.frame); break;
        case SMARTSPRITE: drawEnemySmart(c.x, c.y, locations, c.frame); break;
        case SHELLSPRITE: drawShell(c.x, c.y, locations, c.frame); break;
        }
        std::vector<std::string> expected;
        // An empty string leaves the list empty, which demands no draw at all rather than a draw
        // with an empty name.
        if (!c.expected.empty())
            expected.push_back(c.expected);
        EXPECT_EQ(draws(), expected) << "code " << c.code << " frame " << c.frame;
        // Puts the cell back so that the next case again has just one occupied cell.
        locations[c.y][c.x] = EMPTY;
    }
}

// Up to frame 15 the picture number is frame / 2. Pictures 0 to 5 sit on the firing cell, 6 * 32 =
// 192, and from frame 12 on the drawing moves one cell further, to 224, where frame 16 shows the
// plain shell.
TEST_F(RenderTest, FiringFlashShowsEachPictureForTwoFramesAndEndsOnTheNextCell)
{
    locations[5][6] = 24;  // fired to the right from (5, 5)
    const struct {
        int picture, x;  // picture 8 is the shell itself
    } expected[17] = {{0, 192}, {0, 192}, {1, 192}, {1, 192}, {2, 192}, {2, 192},
                      {3, 192}, {3, 192}, {4, 192}, {4, 192}, {5, 192}, {5, 192},
                      {6, 224}, {6, 224}, {7, 224}, {7, 224}, {8, 224}};
    for (int f = 0; f <= 16; ++f) {
        fake::reset();
        drawFireShell(6, 5, locations, f);
        std::string file = expected[f].picture == 8
                               ? "shell/shellright.png"
                               : "shell/fire shell right/fireshellright" +
                                     std::to_string(expected[f].picture) + ".png";
        EXPECT_EQ(draws(), std::vector<std::string>{draw(file, expected[f].x, 160)})
            << "frame " << f;
    }
    // Both sides of the range 0 to 16. -1 matters by itself because integer division gives -1 / 2
    // = 0, so halving alone would take it for picture 0.
    for (int f : {-1, -2, 17, 18}) {
        fake::reset();
        drawFireShell(6, 5, locations, f);
        EXPECT_TRUE(draws().empty()) << "frame " << f;
    }
}

// Frame 14 gives picture 7, drawn one cell beyond the firing cell: from row 1, y = 32 - 32 = 0,
// the top row of the grid.
TEST_F(RenderTest, FiringFlashUpFromRowOneEndsOverTheBorder)
{
    locations[1][4] = 21;
    drawFireShell(4, 1, locations, 14);
    EXPECT_EQ(draws(),
              std::vector<std::string>{draw("shell/fire shell up/fireshellup7.png", 128, 0)});
}

TEST_F(RenderTest, FiringFlashNeedsAFiringShellInTheCell)
{
    // 20 and 25 lie just outside the firing codes 21 and 24 used above, and 17 is a shell already
    // in flight. Frame 3 is within the flash, so only the code can suppress the picture.
    for (int code : {0, 17, 20, 25, 4}) {
        fake::reset();
        locations[5][6] = code;
        drawFireShell(6, 5, locations, 3);
        EXPECT_TRUE(draws().empty()) << "code " << code;
    }
}

// drawExplosion is given no grid, only a cell and a frame. The stages cover frames 0 to 15 without
// a gap, two frames per picture except the largest, which stays for four.
TEST_F(RenderTest, ExplosionGrowsAndShrinksOverTheTurnWhateverTheCellHolds)
{
    // The stages of a turn's explosion, each from its first frame to its last.
    const struct {
        const char *stage;
        int first, last, picture;
    } stages[] = {
        {"smallest, growing", 0, 1, 0},
        {"growing", 2, 3, 1},
        {"growing", 4, 5, 2},
        {"largest", 6, 9, 3},
        {"shrinking", 10, 11, 2},
        {"shrinking", 12, 13, 1},
        {"smallest, fading", 14, 15, 0},
    };
    for (const auto &stage : stages)
        for (int f = stage.first; f <= stage.last; ++f) {
            fake::reset();
            drawExplosion(9, 9, f);
            EXPECT_EQ(draws(),
                      std::vector<std::string>{draw(
                          "other/explosion" + std::to_string(stage.picture) + ".png", 288, 288)})
                << stage.stage << ", frame " << f;
        }
    // The explosion ends one frame earlier than the firing flash: frame 16 draws nothing here.
    for (int f : {-1, 16}) {
        fake::reset();
        drawExplosion(9, 9, f);
        EXPECT_TRUE(draws().empty()) << "frame " << f;
    }
}

}  // namespace
