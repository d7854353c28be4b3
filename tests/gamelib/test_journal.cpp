// test_journal.cpp -- recording and playing back: the recording's writer when a write fails, and
// the pace of a playback
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"
#include "gamelib/watcher.h"

namespace {

// The game's shape, as the game hands it over.
const CL_GameShape shape(15, 20, 16);

// Each test runs in a process of its own, maybe beside the others: a file each.
const std::string FILE_NAME = "test_journal-" + std::to_string(getpid()) + ".rec";

bool readText(const std::string &text, journal::Recording &recording, std::string &error)
{
    std::ofstream(FILE_NAME, std::ios::binary) << text;
    bool read = journal::read(FILE_NAME, recording, error);
    std::remove(FILE_NAME.c_str());
    return read;
}

void present(int frames)
{
    for (int frame = 0; frame < frames; ++frame)
        CL_Display::flip_display(false);
}

// The frames of a turn: a pump after them closes it.
void presentTurn() { present(16); }

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under a file size limit a write fails part way: the recording stops and says so when it
// happens and once more when the program ends, with the last turn the file holds whole; the
// reader takes the file.
TEST(JournalRecord, AFailedWriteStopsTheRecordingAndSaysSoTwice)
{
    const std::string file = FILE_NAME + ".limited", said = FILE_NAME + ".stderr";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        std::string error;
        if (std::freopen(said.c_str(), "w", stderr) == nullptr || setrlimit(RLIMIT_FSIZE, &limit))
            std::_Exit(3);
        if (!journal::record(file, error))
            std::_Exit(4);
        // Every pump closes a turn and changes the keys, and every turn reads the clock.
        nullback::keys = [](long pump, CL_Keys &down) { down[CL_KEY_A + pump % 20] = true; };
        for (int i = 0; i < 100; ++i) {
            presentTurn();
            CL_System::keep_alive();
            CL_System::get_seconds();
        }
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string text = fileText(said), recorded = fileText(file);
    std::remove(said.c_str());
    std::remove(file.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << text;
    EXPECT_EQ(recorded.size(), 1024u);
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText(recorded, r, error)) << error;
    long lastTurn = 0;
    for (const journal::Event &e : r.events)
        lastTurn = e.kind == journal::Event::TURN ? e.number : lastTurn;
    EXPECT_GT(lastTurn, 5);
    std::string kept = std::to_string(lastTurn);
    EXPECT_EQ(text, "The recording \"" + file + "\" stopped after turn " + kept +
                        ": File too large\nThe recording \"" + file +
                        "\" ends early: it keeps the game up to turn " + kept + "\n");
}

// Pumps as the title screen makes them: no frame in between, so no turn ends.
void playTitlePumps(int count)
{
    for (int i = 0; i < count; ++i)
        CL_System::keep_alive();
}

// Playing back at the recorded pace: an idle pump rests up to its most, not past the next line's
// time; the pump that uses the line (its keys, or the turn it closes) waits for all of its time,
// but a title screen's wait for at most 2 seconds, and the turns after it keep their pace. Fast,
// or a recording of version 1, keeps the back-end's own rest.
TEST(JournalPace, APumpRestsUntilTheTimeOfItsLine)
{
    nullback::restart();
    const std::string far = "kestrow-recording 2\n100000000 pump 3 16\n100000001 pump 4\n"
                            "100000600 turn 1 0 0000000000000000\n";
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText(far, r, error)) << error;
    journal::play(r, "far.rec");
    EXPECT_EQ(watcher::restBeforePump(100), 100);
    playTitlePumps(3);
    EXPECT_LE(watcher::restBeforePump(100), 2000);
    journal::setFast(true);
    EXPECT_EQ(watcher::restBeforePump(100), 100);
    journal::setFast(false);
    // Pump 3, used, came at 2 seconds; pump 4 comes 1 ms after it, the turn 599 ms after that.
    playTitlePumps(1);
    const int beforePump4 = watcher::restBeforePump(100);
    EXPECT_LE(beforePump4, 2001);
    playTitlePumps(1);
    presentTurn();
    EXPECT_NEAR(watcher::restBeforePump(1) - beforePump4, 599, 300);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 2\n0 pump 3 16\n0 pump 4\n", r, error)) << error;
    journal::play(r, "past.rec");
    EXPECT_EQ(watcher::restBeforePump(100), 0);
    playTitlePumps(3);
    EXPECT_EQ(watcher::restBeforePump(100), 0);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 2\n100000000 turn 1 0 0000000000000000\n", r, error))
        << error;
    journal::play(r, "turn.rec");
    EXPECT_EQ(watcher::restBeforePump(1), 1);
    presentTurn();
    EXPECT_GT(watcher::restBeforePump(1), 99000000);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 1\npump 3 16\npump 4\n", r, error)) << error;
    journal::play(r, "old.rec");
    EXPECT_EQ(watcher::restBeforePump(100), 100);
    playTitlePumps(3);
    EXPECT_EQ(watcher::restBeforePump(100), 100);
    journal::stop();
}

// What the program's handler was told, and that the game is then asked to leave.
std::vector<std::string> partings;

// A playback that parts from its recording, or a recording found bad, is told to the program's
// handler with the status to end with; the journal itself ends nothing, and the game is handed
// Escape and Q from there on.
TEST(JournalPlayback, PartingAndABadRecordingAreTheProgramsToEnd)
{
    const struct {
        const char *recording;
        int pumpsBeforeClock, pumpsAfter;
        const char *told;
    } cases[] = {
        {"kestrow-recording 2\n0 turn 1 0 0000000000000000\n", 0, 1,
         "1 part.rec:2: the recording ends turn 1 at pump 0, the playback does not"},
        {"kestrow-recording 2\n0 seed 5\n0 pump 1 16\n", 2, 1,
         "2 part.rec:3: expected a pump after pump 1, found pump 1, which the playback has passed"},
    };
    journal::onPart([](const std::string &what, int status) {
        partings.push_back(std::to_string(status) + " " + what);
    });
    for (const auto &c : cases) {
        nullback::restart();
        partings.clear();
        journal::Recording r;
        std::string error;
        ASSERT_TRUE(readText(c.recording, r, error)) << error;
        journal::play(r, "part.rec");
        playTitlePumps(c.pumpsBeforeClock);
        if (c.pumpsBeforeClock > 0)
            CL_System::get_seconds();
        playTitlePumps(c.pumpsAfter);
        EXPECT_EQ(partings, std::vector<std::string>{c.told}) << c.recording;
        EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_ESCAPE) && CL_Keyboard::get_keycode(CL_KEY_Q));
        journal::stop();
    }
    journal::onPart(nullptr);
}

// The key whose effect lies outside the game is the game's to name: playback lets it go, and
// every other key it plays as recorded.
TEST(JournalPlayback, TheKeyTheGameNamesOutsideIsLetGo)
{
    const struct {
        int outsideKey;
        bool cDown, xDown;
    } cases[] = {{CL_KEY_C, false, true}, {CL_KEY_X, true, false}, {0, true, true}};
    for (const auto &c : cases) {
        const CL_GameShape given(15, 20, 16, c.outsideKey);
        nullback::restart();
        journal::Recording r;
        std::string error;
        ASSERT_TRUE(readText("kestrow-recording 2\n0 pump 0 3 24\n", r, error)) << error;
        journal::play(r, "keys.rec");
        CL_System::keep_alive();
        EXPECT_EQ(CL_Keyboard::get_keycode(CL_KEY_C), c.cDown) << c.outsideKey;
        EXPECT_EQ(CL_Keyboard::get_keycode(CL_KEY_X), c.xDown) << c.outsideKey;
        journal::stop();
    }
    const CL_GameShape game(15, 20, 16);
}

// The turn and the game line are the game's own shape, however it is handed over.
std::vector<int> turnFrames;

TEST(JournalShape, TheTurnAndTheGameLineAreAsTheGameSays)
{
    const struct {
        int lastLevel, slowest, frames;
    } shapes[] = {{15, 20, 16}, {3, 8, 4}, {30, 40, 20}};
    for (const auto &c : shapes) {
        const CL_GameShape given(c.lastLevel, c.slowest, c.frames);
        nullback::restart();
        turnFrames.clear();
        std::string error;
        ASSERT_TRUE(journal::record("", error)) << error;
        journal::watch([](const journal::Turn &turn) { turnFrames.push_back(turn.frames); });
        present(c.frames - 1);
        CL_System::keep_alive();
        present(c.frames);
        CL_System::keep_alive();
        present(c.frames + 1);
        CL_System::keep_alive();
        journal::watch(nullptr);
        journal::stop();
        EXPECT_EQ(turnFrames, (std::vector<int>{c.frames, c.frames + 1})) << c.frames;
        const std::string last = std::to_string(c.lastLevel), slowest = std::to_string(c.slowest);
        journal::Recording r;
        EXPECT_TRUE(readText("kestrow-recording 2\ngame " + last + " " + slowest + "\n", r, error))
            << error;
        EXPECT_FALSE(readText(
            "kestrow-recording 2\ngame " + std::to_string(c.lastLevel + 1) + " 0\n", r, error));
        EXPECT_NE(error.find("a level of 1 to " + last + " and a pace of 0 to " + slowest),
                  std::string::npos)
            << error;
    }
    // Back to the game's own, for the tests that follow in this process.
    const CL_GameShape game(15, 20, 16);
}

}  // namespace
