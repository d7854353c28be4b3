// test_journal.cpp -- the recording reader: what it accepts, and the line it gives for each fault;
// the recording's writer when a write fails, and the pace of a playback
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

#include "gamelib/gamelib_null.h"
#include "gamelib/journal.h"

namespace {

// Each test runs in a process of its own, maybe beside the others: a file each.
const std::string FILE_NAME = "test_journal-" + std::to_string(getpid()) + ".rec";

bool readText(const std::string &text, journal::Recording &recording, std::string &error)
{
    std::ofstream(FILE_NAME, std::ios::binary) << text;
    bool read = journal::read(FILE_NAME, recording, error);
    std::remove(FILE_NAME.c_str());
    return read;
}

TEST(JournalRead, AWholeRecordingGivesItsEventsInOrder)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 1\npump 0 16\nseed 1700000000\nseed 1700000000\n"
                         "turn 1 6 00112233445566ff\npump 1 50 62\r\n",
                         r, error))
        << error;
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.events[0].kind, journal::Event::PUMP);
    EXPECT_TRUE(r.events[0].keys[CL_KEY_P]);
    EXPECT_EQ(r.events[1].number, 1700000000);
    EXPECT_EQ(r.events[3].pace, 6);
    EXPECT_EQ(r.events[3].digest, 0x00112233445566ffull);
    EXPECT_TRUE(r.events[4].keys[CL_KEY_LEFT] && r.events[4].keys[CL_KEY_SPACE]);
    EXPECT_EQ(r.events[4].keys.count(), 2u);
    EXPECT_EQ(r.events[4].line, 6);
    EXPECT_EQ(r.startLevel, 0);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.cutLine, 0);
}

TEST(JournalRead, VersionTwoGivesTheTimeOfEveryLine)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 2\ngame 3 6\n0 pump 0 16\n40 seed 17\n40 seed 17\n"
                         "10000000000 turn 1 6 00112233445566ff\n",
                         r, error))
        << error;
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.startLevel, 3);
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].time, 0);
    EXPECT_TRUE(r.events[0].keys[CL_KEY_P]);
    EXPECT_EQ(r.events[1].time, 40);
    EXPECT_EQ(r.events[1].number, 17);
    EXPECT_EQ(r.events[3].time, 10000000000);
    EXPECT_EQ(r.events[3].pace, 6);
}

// A full disk cuts the last line: the file is read up to the line before, and the cut line's
// bytes are still checked.
TEST(JournalRead, ACutLastLineIsLeftOut)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 2\n0 pump 0 16\n5 seed 17\n9 tu", r, error)) << error;
    EXPECT_EQ(r.cutLine, 4);
    EXPECT_EQ(r.events.size(), 2u);
    ASSERT_TRUE(readText("kestrow-recording 1\nseed 12", r, error)) << error;
    EXPECT_EQ(r.cutLine, 2);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(readText("kestrow-recording 1\nseed 1\x01", r, error));
    EXPECT_NE(error.find(":2: expected text, found the binary byte 0x01"), std::string::npos)
        << error;
}

TEST(JournalRead, AGameAloneStartsAtItsLevelAndPace)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 1\ngame 12 20\nseed 5\n", r, error)) << error;
    EXPECT_EQ(r.startLevel, 12);
    EXPECT_EQ(r.startPace, 20);
}

// Each bad file, the line named and a word of what was expected there.
TEST(JournalRead, EveryFaultNamesTheFileTheLineAndWhatWasExpected)
{
    const std::string head = "kestrow-recording 1\n";
    const struct {
        const char *what;
        std::string text;
        int line;
        const char *expected;
    } cases[] = {
        {"empty", "", 1, "found an empty file"},
        {"unknown version", "kestrow-recording 3\n", 1, "expected version 1 to 2, found version 3"},
        {"another format", "P6 640 480\n", 1, "expected the first line"},
        {"a cut first line", "kestrow-recording 1", 1, "cut short"},
        {"binary", head + "pump 3 \x01\n", 2, "binary byte 0x01 in column 8"},
        {"a zero byte", head + std::string("seed 1\0\n", 8), 2, "binary byte 0x00"},
        {"over-long", head + "pump 1" + std::string(250, '1') + "\n", 2, "at most 200"},
        {"unknown key", head + "pump 1 99\n", 2, "unknown key \"99\""},
        {"a key past the table", head + "pump 1 128\n", 2, "unknown key"},
        {"keys out of order", head + "pump 1 52 50\n", 2, "rising order"},
        {"pumps out of order", head + "pump 5 16\npump 5\n", 3, "a pump after pump 5"},
        {"turns out of order", head + "turn 2 6 0000000000000000\n", 2, "expected turn 1"},
        {"a short digest", head + "turn 1 6 00ff\n", 2, "16 hex digits"},
        {"an upper-case digest", head + "turn 1 6 00000000000000FF\n", 2, "16 hex digits"},
        {"an unknown word", head + "jump 1\n", 2, "expected seed, pump or turn"},
        {"a game line late", head + "seed 1\ngame 3 6\n", 3, "comes only second"},
        {"a level past 15", head + "game 16 6\n", 2, "a level of 1 to 15"},
        {"two spaces", head + "seed  1\n", 2, "single spaces"},
        {"a negative seed", head + "seed -1\n", 2, "seed SECONDS"},
        {"a 19-digit seed", head + "seed 9999999999999999999\n", 2, "18 digits"},
        {"a 10-digit pump", head + "pump 1000000000\n", 2, "at most 100000000"},
        {"a pump past the largest", head + "pump 100000001\n", 2, "at most 100000000"},
        {"a turn past the largest", head + "turn 100000001 6 0000000000000000\n", 2, "turn NUMBER"},
        {"a first pump far away", head + "pump 10000001\n", 2, "at most 10000000 after pump 0"},
        {"a gap of pumps", head + "pump 7\npump 10000008 16\n", 3, "at most 10000000 after pump 7"},
        {"an empty line", head + "\n", 2, "single spaces"},
        {"no time", "kestrow-recording 2\nseed 1\n", 2, "expected a time in milliseconds"},
        {"a time alone", "kestrow-recording 2\n12\n", 2, "expected a time in milliseconds"},
        {"a time past the largest", "kestrow-recording 2\n10000000001 seed 1\n", 2,
         "at most 10000000000"},
        {"a time going back", "kestrow-recording 2\n5 seed 1\n4 seed 1\n", 3,
         "expected a time of at least 5, found 4"},
        {"an unknown word after a time", "kestrow-recording 2\n5 jump 1\n", 2,
         "expected seed, pump or turn"},
    };
    for (const auto &c : cases) {
        journal::Recording r;
        std::string error;
        EXPECT_FALSE(readText(c.text, r, error)) << c.what;
        std::string where = FILE_NAME + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(error.compare(0, where.size(), where), 0) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(JournalRead, AMissingFileIsNamedAtItsFirstLine)
{
    journal::Recording r;
    std::string error;
    EXPECT_FALSE(journal::read("no-such-recording.rec", r, error));
    EXPECT_EQ(error.rfind("no-such-recording.rec:1: expected a recording", 0), 0u) << error;
}

// Whatever is not a regular file, and a name that is not there at all, is refused at once: a
// FIFO with no writer would block the open for ever.
TEST(JournalRead, WhatIsNotAFileIsRefusedBeforeItCanBlock)
{
    const std::string fifo = "test_journal-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string name;
        const char *expected;
    } cases[] = {
        {fifo, ":1: expected a recording, but it is not a regular file"},
        {".", ".:1: expected a recording, but it is not a regular file"},
        {"/dev/null", "/dev/null:1: expected a recording, but it is not a regular file"},
        {"", "expected a recording, but the file name is empty"},
        {"no\nsuch.rec", "\"no\\nsuch.rec\":1: expected a recording, but it cannot be opened"},
    };
    for (const auto &c : cases) {
        journal::Recording r;
        std::string error;
        EXPECT_FALSE(journal::read(c.name, r, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::remove(fifo.c_str());
}

TEST(JournalName, AControlCharacterQuotesTheWholeName)
{
    const struct {
        std::string name;
        bool quoted;
        std::string shown;
    } cases[] = {
        {"games/a b.rec", false, "games/a b.rec"},
        {"C:\\games\\a.rec", false, "C:\\games\\a.rec"},
        {"a.rec", true, "\"a.rec\""},
        {"", true, "\"\""},
        {"new\nline.rec", false, "\"new\\nline.rec\""},
        {"new\nline.rec", true, "\"new\\nline.rec\""},
        {"tab\t\"q\"\\.rec", false, "\"tab\\t\\\"q\\\"\\\\.rec\""},
        {std::string("bell\x07\x7f\r", 7), false, "\"bell\\x07\\x7f\\x0d\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::printableName(c.name, c.quoted), c.shown) << c.name;
}

// The frames of a turn: a pump after them closes it.
void presentTurn()
{
    for (int frame = 0; frame < 16; ++frame)
        CL_Display::flip_display(false);
}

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
// time; the pump that uses the line (its keys, or the turn it closes) waits for all of its time.
// Fast, or a recording of version 1, keeps the back-end's own rest.
TEST(JournalPace, APumpRestsUntilTheTimeOfItsLine)
{
    nullback::restart();
    const std::string far = "kestrow-recording 2\n100000000 pump 3 16\n100000001 pump 4\n";
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText(far, r, error)) << error;
    journal::play(r, "far.rec");
    EXPECT_EQ(journal::restBeforePump(100), 100);
    playTitlePumps(3);
    EXPECT_GT(journal::restBeforePump(100), 99000000);
    journal::setFast(true);
    EXPECT_EQ(journal::restBeforePump(100), 100);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 2\n0 pump 3 16\n0 pump 4\n", r, error)) << error;
    journal::play(r, "past.rec");
    EXPECT_EQ(journal::restBeforePump(100), 0);
    playTitlePumps(3);
    EXPECT_EQ(journal::restBeforePump(100), 0);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 2\n100000000 turn 1 0 0000000000000000\n", r, error))
        << error;
    journal::play(r, "turn.rec");
    EXPECT_EQ(journal::restBeforePump(1), 1);
    presentTurn();
    EXPECT_GT(journal::restBeforePump(1), 99000000);

    nullback::restart();
    ASSERT_TRUE(readText("kestrow-recording 1\npump 3 16\npump 4\n", r, error)) << error;
    journal::play(r, "old.rec");
    EXPECT_EQ(journal::restBeforePump(100), 100);
    playTitlePumps(3);
    EXPECT_EQ(journal::restBeforePump(100), 100);
    journal::stop();
}

}  // namespace
