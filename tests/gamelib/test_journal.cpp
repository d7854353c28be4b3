// test_journal.cpp -- the recording reader: what it accepts, and the line it gives for each fault
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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
        {"unknown version", "kestrow-recording 2\n", 1, "expected version 1, found version 2"},
        {"another format", "P6 640 480\n", 1, "expected the first line"},
        {"cut short", head + "seed 12", 2, "cut short"},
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

}  // namespace
