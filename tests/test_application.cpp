// test_application.cpp -- start-up, title keys, shutdown, errors, and the level and turn loops
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "application.h"
#include "assets.h"
#include "fake_gamelib.h"
#include "gamelib/gamelib.h"
#include "gamestate.h"
#include "test_support.h"

namespace {

int runMain()
{
    char name[] = "kestrow-linux";
    char *argv[] = {name, nullptr};
    return CL_ClanApplication::app->main(1, argv);
}

// Sets the key states that the title screen finds before its first pump.
void keysBeforeStart(std::set<int> keys)
{
    fake::keys = {keys};
    CL_System::keep_alive();
    fake::log.clear();
    fake::keys.clear();
    fake::pumps = 0;
}

// Runs the application in a death test's child. After exit(0) the parent cannot read the log, so
// the child writes it to stderr on its way out; only the child registers that.
int runMainDumpingLogAtExit()
{
    std::atexit([] {
        for (const std::string &line : fake::log)
            std::cerr << line << "\n";
    });
    return runMain();
}

int count(const std::string &prefix) { return static_cast<int>(fake::calls(prefix).size()); }

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        tankPositionX = tankPositionY = 5;
        level = 7;
        nextLevel = 0;
        speed = 6;
    }
};

TEST_F(ApplicationTest, EscapeDownAfterLoadingShutsDownWithoutTheTitleScreen)
{
    keysBeforeStart({CL_KEY_ESCAPE});
    EXPECT_EQ(runMain(), 0);
    std::vector<std::string> expected = {
        "console Console 80 25",      "redirect stdio", "init core", "init png", "init display",
        "videomode 640 480 24 0 0 1",
    };
    std::vector<std::string> start(fake::log.begin(), fake::log.begin() + 6);
    EXPECT_EQ(start, expected);
    EXPECT_EQ(count("load "), 80);
    EXPECT_EQ(
        fake::soundsLoaded,
        (std::vector<std::string>{"sounds/shot.wav", "sounds/enemy_shot.wav",
                                  "sounds/explosion.wav", "sounds/win.wav", "sounds/lose.wav",
                                  "sounds/level.wav", "sounds/faster.wav", "sounds/slower.wav"}));
    std::vector<std::string> end(fake::log.end() - 4, fake::log.end());
    EXPECT_EQ(end, (std::vector<std::string>{"deinit display", "deinit png", "deinit core",
                                             "console closed"}));
    EXPECT_EQ(count("draw "), 0);
}

TEST_F(ApplicationTest, TitleScreenShowsTheSplashAndWaitsWithoutSleeping)
{
    fake::keys = {{}, {}, {CL_KEY_ESCAPE}, {}, {CL_KEY_Q}};
    EXPECT_EXIT(runMainDumpingLogAtExit(), ::testing::ExitedWithCode(0),
                "draw images/other/splash.png 0 0\nflip\npump\npump\npump\npump\npump\n"
                "deinit display\ndeinit png\ndeinit core\n$");
}

TEST_F(ApplicationTest, QuitWinsOverPlayInTheSamePass)
{
    fake::keys = {{}, {CL_KEY_Q, CL_KEY_P}};
    EXPECT_EXIT(runMainDumpingLogAtExit(), ::testing::ExitedWithCode(0),
                "flip\npump\npump\ndeinit display\ndeinit png\ndeinit core\n$");
}

TEST_F(ApplicationTest, QuitAlreadyDownEndsAtTheFirstTestOfTheWait)
{
    keysBeforeStart({CL_KEY_Q});
    EXPECT_EXIT(
        runMainDumpingLogAtExit(), ::testing::ExitedWithCode(0),
        "draw images/other/splash.png 0 0\nflip\ndeinit display\ndeinit png\ndeinit core\n$");
}

// A stand-in for xdg-open on PATH writes down what the manual key hands over. A stand-in for
// setsid runs it in the foreground, so that every hand-over is written down before the game
// goes on.
class ManualTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        char folder[] = "/tmp/kestrow-manual-XXXXXX";
        dir = mkdtemp(folder);
        record = dir + "/opened";
        script("xdg-open", "echo \"$@\" >> " + record);
        script("setsid", "[ \"$1\" = -f ] && shift\nexec \"$@\"");
        path = std::getenv("PATH");
        setenv("PATH", (dir + ":" + path).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", path.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
    void script(const std::string &name, const std::string &body)
    {
        std::ofstream(dir + "/" + name) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    }
    std::vector<std::string> opened()
    {
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string dir, record, path;
};

TEST_F(ManualTest, ManualAndPlayInTheSamePassHandTheManualOverThenPlay)
{
    fake::keys = {{CL_KEY_C, CL_KEY_P}, {CL_KEY_ESCAPE}};
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(opened(), std::vector<std::string>{"man.html"});
    EXPECT_EQ(count("draw images/other/num7.png"), 16);  // one turn of level 7 was played
}

// A held C opens one viewer; it counts again only once it has been let go.
TEST_F(ManualTest, EachPressOfTheManualKeyHandsTheManualOverOnce)
{
    struct Case {
        std::vector<std::set<int>> keys;
        size_t opened;
    } cases[] = {
        {{{CL_KEY_C}, {CL_KEY_C}, {CL_KEY_C}, {CL_KEY_P}, {CL_KEY_ESCAPE}}, 1},
        {{{CL_KEY_C}, {}, {CL_KEY_C}, {CL_KEY_C}, {}, {CL_KEY_C}, {CL_KEY_P}, {CL_KEY_ESCAPE}}, 3},
        {{{CL_KEY_C}, {CL_KEY_C, CL_KEY_P}, {CL_KEY_ESCAPE}}, 1},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        fake::keys = c.keys;
        EXPECT_EQ(runMain(), 0);
        EXPECT_EQ(opened().size(), c.opened);
    }
}

TEST_F(ApplicationTest, APictureThatFailsEndsTheProgramWithTheErrorLine)
{
    for (const char *file : {"images/other/win.png", "images/shell/smokeleft.png"}) {
        SetUp();
        fake::failLoad = {file};
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(runMain(), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string("Exception caught: Cannot read picture ") + file + "\n");
        EXPECT_EQ(fake::log.back(), "console closed");
        EXPECT_EQ(fake::log[fake::log.size() - 2], "close message");
        EXPECT_EQ(count("deinit"), 0);
        EXPECT_EQ(count("draw "), 0);
    }
}

TEST_F(ApplicationTest, WithoutAnImagesFolderTheFirstPictureFails)
{
    char folder[] = "/tmp/kestrow-empty-XXXXXX";
    std::string home = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(mkdtemp(folder)), 0);
    ::testing::internal::CaptureStdout();
    int result = runMain();
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(home.c_str()), 0);
    rmdir(folder);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out, "Exception caught: Cannot read picture images/ground/ground0.png\n");
    EXPECT_EQ(count("load "), 1);
}

TEST_F(ApplicationTest, FirstGameBeginsAtLevelSevenAndTheNextAtLevelOne)
{
    // P, one turn, Escape; the title returns; P, one turn, Escape; Escape ends the program.
    fake::keys = {{CL_KEY_P}, {CL_KEY_ESCAPE}, {}, {CL_KEY_P}, {CL_KEY_ESCAPE}};
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(count("draw images/other/splash.png"), 2);
    EXPECT_EQ(count("draw images/other/num7.png"), 16);
    EXPECT_EQ(count("draw images/other/num1.png"), 16);
    EXPECT_EQ(level, 1);
    auto at = [](const std::string &line) {
        for (size_t i = 0; i < fake::log.size(); ++i)
            if (fake::log[i].rfind(line, 0) == 0)
                return i;
        return fake::log.size();
    };
    EXPECT_LT(at("draw images/other/num7.png"), at("draw images/other/num1.png"));
}

// The battlefield a game is played on, owned by the test as GAMEApp::main owns it.
class GameTest : public ApplicationTest, protected BattlefieldArrays {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        load_images();
        load_sounds();
        fake::reset();
    }
    void play() { playGame(*this); }
    // Leaves the player's tank alone on the battlefield, as if every enemy had been destroyed.
    void clearBattlefield()
    {
        for (int y = 1; y < GRIDY - 1; ++y)
            for (int x = 1; x < GRIDX - 1; ++x)
                if (!isPlayer(locations[y][x]))
                    locations[y][x] = ground[y][x] == OBSTACLEGROUND ? OBSTACLE : EMPTY;
    }
};

// The order in which a frame draws the kinds of picture.
int rank(const std::string &line)
{
    const char *kinds[] = {"ground/",     "other/level",  "other/num",
                           "shell/shell", "fire shell",   "tank/tank",
                           "enemy tank/", "enemy smart/", "other/explosion"};
    for (int i = 0; i < 9; ++i)
        if (line.find(kinds[i]) != std::string::npos)
            return i;
    return -1;
}

TEST_F(GameTest, ATurnDrawsSixteenFramesInLayersEachFollowedByAPause)
{
    for (int pace : {0, 6, 20}) {
        SetUp();
        speed = pace;
        fake::keys = {{CL_KEY_ESCAPE}};
        play();
        std::vector<std::string> rest;  // everything but the drawing
        int frames = 0, last = -1;
        for (const std::string &line : fake::log) {
            if (line.rfind("draw ", 0) == 0) {
                int r = rank(line);
                ASSERT_GE(r, last) << line << " drawn out of order in frame " << frames;
                last = r;
                continue;
            }
            if (line == "flip") {
                ++frames;
                last = -1;
            }
            rest.push_back(line);
        }
        std::vector<std::string> expected;
        for (int f = 0; f < 16; ++f) {
            expected.push_back("flip");
            expected.push_back("sleep " + std::to_string(pace));
        }
        expected.insert(expected.end(), {"pump", "sleep " + std::to_string(pace), "pump"});
        EXPECT_EQ(rest, expected);
        EXPECT_EQ(count("draw images/tank/tankright.png 160 160"), 16);
        EXPECT_EQ(count("draw images/ground/"), 16 * 300);
        EXPECT_EQ(level, 1);
    }
}

TEST_F(GameTest, EscapeAtTheStartPlaysNoLevel)
{
    keysBeforeStart({CL_KEY_ESCAPE});
    play();
    EXPECT_EQ(fake::log, std::vector<std::string>{"pump"});
    EXPECT_EQ(level, 1);
}

TEST_F(GameTest, ALevelWithNoEnemyLeftIsWonAndTheNextOneBuilt)
{
    // Turn 1 of level 7; every enemy gone at its pump; turn 2 wins; level 8 plays a turn.
    fake::keys = {{}, {}, {CL_KEY_ESCAPE}};
    fake::onPump = [this](long pump) {
        if (pump == 0)
            clearBattlefield();
    };
    play();
    // The scans before and after the actors.
    EXPECT_EQ(count("draw images/other/win.png 288 192"), 32);
    EXPECT_EQ(count("draw images/other/num8.png"), 16);
    EXPECT_TRUE(isPlayer(locations[5][5]));  // level 8 put the tank back on its start cell
    EXPECT_EQ(level, 1);
    // Each level starts with its first frame and the win is heard once, with its first banner:
    // turn 1 shows frames 1 to 16, turn 2 two banners and its own frames, 17 to 64.
    std::vector<std::string> levels;
    for (const std::string &sound : fake::heard)
        if (sound.rfind("sounds/level.wav", 0) == 0 || sound.rfind("sounds/win.wav", 0) == 0)
            levels.push_back(sound);
    EXPECT_EQ(levels,
              (std::vector<std::string>{"sounds/level.wav at flip 1", "sounds/win.wav at flip 17",
                                        "sounds/level.wav at flip 65"}));
}

TEST_F(GameTest, WinningLevelFifteenEndsTheGame)
{
    level = 15;
    fake::keys = {{}, {}, {}};
    fake::onPump = [this](long pump) {
        if (pump == 0)
            clearBattlefield();
    };
    play();
    EXPECT_EQ(count("draw images/other/win.png"), 32);
    EXPECT_EQ(fake::pumps, 3);  // two turns and the pump that ends the game
    EXPECT_EQ(level, 1);
    EXPECT_EQ(nextLevel, 0);
}

}  // namespace
