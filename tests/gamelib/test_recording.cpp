// test_recording.cpp -- the recording file's format: what the reader accepts, the line it gives
// for each fault, and the writer's text read back as it was written
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gamelib/recording.h"

namespace {

// Feeds short recordings to journal::parse as strings, so most tests need no file on disk;
// journal::read is called just for names that are missing, empty or not regular files. Accepted
// texts are checked through the events, start level, pace and cut line they leave in a Recording,
// refused ones through a single-line error that opens with name and line number. The writing tests
// build one Recording at the limits of the format and send it through write and parse and back.
// These bounds, levels to 15 and paces to 20, decide which game lines pass, so the fault table and
// everyKind depend on them.
const journal::GameBounds BOUNDS{15, 20};
const std::string FILE_NAME = "test.rec";

bool readText(const std::string &text, journal::Recording &recording, std::string &error)
{
    return journal::parse(text, FILE_NAME, BOUNDS, recording, error);
}

TEST(RecordingRead, AWholeRecordingGivesItsEventsInOrder)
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

// Version 2 puts a time in front of each event but not of the game line. Two events may share a
// time, as the seeds at 40 do. The last time, 10000000000, is the largest accepted and does not
// fit in 32 bits.
TEST(RecordingRead, VersionTwoGivesTheTimeOfEveryLine)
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
TEST(RecordingRead, ACutLastLineIsLeftOut)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 2\n0 pump 0 16\n5 seed 17\n9 tu", r, error)) << error;
    EXPECT_EQ(r.cutLine, 4);
    EXPECT_EQ(r.events.size(), 2u);
    // "seed 12" looks complete, but without its newline the number may have lost digits, so it
    // gives no event. The same Recording is used again on purpose: the two events of the parse
    // before must be gone.
    ASSERT_TRUE(readText("kestrow-recording 1\nseed 12", r, error)) << error;
    EXPECT_EQ(r.cutLine, 2);
    EXPECT_TRUE(r.events.empty());
    // Being cut excuses a line from its wording, not from holding binary bytes, so this one fails
    // the whole read.
    EXPECT_FALSE(readText("kestrow-recording 1\nseed 1\x01", r, error));
    EXPECT_NE(error.find(":2: expected text, found the binary byte 0x01"), std::string::npos)
        << error;
}

TEST(RecordingRead, AGameAloneStartsAtItsLevelAndPace)
{
    journal::Recording r;
    std::string error;
    ASSERT_TRUE(readText("kestrow-recording 1\ngame 12 20\nseed 5\n", r, error)) << error;
    EXPECT_EQ(r.startLevel, 12);
    EXPECT_EQ(r.startPace, 20);
}

// Each bad file, the line named and a word of what was expected there.
TEST(RecordingRead, EveryFaultNamesTheFileTheLineAndWhatWasExpected)
{
    const std::string head = "kestrow-recording 1\n";
    // Most numbers here lie one past a limit. Columns count from 1: in "pump 3 \x01" the bad byte
    // is the eighth. The zero byte's text is given its length, 8, because a plain C string would
    // end at the \0. Pump numbers must rise strictly, by at most 10000000: after pump 7 the last
    // one allowed is 10000007, so 10000008 fails, and a first pump is measured from 0. A cut first
    // line is an error, unlike a cut line further down.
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
        {"a level past 15", head + "game 16 6\n", 2, "a level of 1 to 15 and a pace of 0 to 20"},
        {"a pace past 20", head + "game 15 21\n", 2, "a level of 1 to 15 and a pace of 0 to 20"},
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
        // The place must stand at the very start of the message, while the expected words may come
        // anywhere after it.
        EXPECT_EQ(error.compare(0, where.size(), where), 0) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(RecordingRead, AMissingFileIsNamedAtItsFirstLine)
{
    journal::Recording r;
    std::string error;
    EXPECT_FALSE(journal::read("no-such-recording.rec", BOUNDS, r, error));
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(error.rfind("no-such-recording.rec:1: expected a recording", 0), 0u) << error;
}

// Whatever is not a regular file, and a name that is not there at all, is refused at once: a
// FIFO with no writer would block the open for ever.
TEST(RecordingRead, WhatIsNotAFileIsRefusedBeforeItCanBlock)
{
    // The process id keeps test processes running at the same time in one folder from meeting on
    // the name, since mkfifo fails if it exists.
    const std::string fifo = "test_recording-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An empty name leaves nothing to put before the line number, so its message is matched
    // without one. A name holding a newline must come out quoted and escaped, or the error would
    // spread over two lines.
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
        EXPECT_FALSE(journal::read(c.name, BOUNDS, r, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // The loop uses EXPECT and not ASSERT, so a failed case still reaches this removal.
    std::remove(fifo.c_str());
}

// With the flag false, a name without control characters stays as it is, spaces and backslashes
// included. One control character brings the quotes, and then quotes and backslashes inside are
// escaped too. Newline and tab have short forms; other control bytes, the carriage return among
// them, become \x and two hex digits.
TEST(RecordingName, AControlCharacterQuotesTheWholeName)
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

// The game line's bounds are the game's, as the reader is given them.
TEST(RecordingRead, AGameLineKeepsToTheBoundsItIsGiven)
{
    // Tighter than BOUNDS, so that "game 15 20", which those would allow, must fail here, and the
    // message must quote 3 and 8. Level 1 and pace 0 are the lowest values taken.
    const journal::GameBounds small{3, 8};
    const struct {
        const char *game;
        bool read;
    } cases[] = {{"game 3 8", true},  {"game 1 0", true},  {"game 4 6", false},
                 {"game 3 9", false}, {"game 0 6", false}, {"game 15 20", false}};
    for (const auto &c : cases) {
        journal::Recording r;
        std::string error;
        std::string text = std::string("kestrow-recording 2\n") + c.game + "\n";
        EXPECT_EQ(journal::parse(text, FILE_NAME, small, r, error), c.read) << c.game;
        if (!c.read) {
            EXPECT_NE(error.find("a level of 1 to 3 and a pace of 0 to 8"), std::string::npos)
                << c.game << ": " << error;
        }
    }
}

// Every kind of line, at the ends of what each may hold.
journal::Recording everyKind(int version)
{
    journal::Recording r;
    r.version = version;
    r.startLevel = 15;
    r.startPace = 20;
    // The values after the kind are number, keys, pace, digest, line and time; line is filled in
    // by the loop below. This number is the largest of 18 digits, the most a seed may have.
    journal::Event seed{journal::Event::SEED, 999999999999999999, {}, 0, 0, 0, 0};
    journal::Event none{journal::Event::PUMP, 0, {}, 0, 0, 0, 40};
    // Exactly the widest step allowed after pump 0, so a larger number here would make the text
    // unreadable.
    journal::Event keys{journal::Event::PUMP, 10000000, {}, 0, 0, 0, 40};
    for (int key : {CL_KEY_A, CL_KEY_Z, CL_KEY_ESCAPE, CL_KEY_DOWN, CL_KEY_SPACE})
        keys.keys[key] = true;
    // A turn's pace is not held to the game line's limit of 20. The digest has its top bit set,
    // which a signed 64-bit value would turn negative.
    journal::Event turn{journal::Event::TURN, 1, {}, 1000000, 0xfedcba9876543210ull, 0, 40};
    journal::Event last{journal::Event::TURN, 2, {}, 0, 0, 0, 10000000000};
    for (journal::Event e : {seed, none, keys, turn, last}) {
        // Version 1 lines carry no time and read back as 0, so the expected time must be 0 as
        // well.
        e.time = version >= 2 ? e.time : 0;
        e.line = static_cast<int>(r.events.size()) + 3;
        r.events.push_back(e);
    }
    return r;
}

TEST(RecordingWrite, EveryKindOfLineReadsBackAsItWasWritten)
{
    for (int version : {1, 2}) {
        const journal::Recording written = everyKind(version);
        const std::string text = journal::write(written);
        journal::Recording r;
        std::string error;
        ASSERT_TRUE(readText(text, r, error)) << version << ": " << error << "\n" << text;
        EXPECT_EQ(r.version, version);
        EXPECT_EQ(r.startLevel, written.startLevel);
        EXPECT_EQ(r.startPace, written.startPace);
        EXPECT_EQ(r.cutLine, 0);
        ASSERT_EQ(r.events.size(), written.events.size()) << text;
        for (size_t i = 0; i < r.events.size(); ++i) {
            const journal::Event &got = r.events[i], &want = written.events[i];
            EXPECT_EQ(got.kind, want.kind) << version << " " << i;
            EXPECT_EQ(got.number, want.number) << version << " " << i;
            EXPECT_EQ(got.keys, want.keys) << version << " " << i;
            EXPECT_EQ(got.pace, want.pace) << version << " " << i;
            EXPECT_EQ(got.digest, want.digest) << version << " " << i;
            EXPECT_EQ(got.line, want.line) << version << " " << i;
            EXPECT_EQ(got.time, want.time) << version << " " << i;
        }
        // Writing what was read must give the same bytes, which also covers anything the
        // comparisons above leave out.
        EXPECT_EQ(journal::write(r), text);
    }
}

// The lines as they stand in a file, which other programs of ours read as text.
TEST(RecordingWrite, EachLineIsWrittenInItsVersionsWords)
{
    const journal::Recording r = everyKind(2);
    // Each event index points into everyKind's list: seed, empty pump, pump with keys, turn, last
    // turn. The events hold version 2 times, so the version 1 rows show that line() drops the time
    // by the version it is given. Keys come out as numbers in rising order, which the reader
    // insists on, and a digest of 0 is still padded to 16 digits.
    const struct {
        int version;
        size_t event;
        const char *text;
    } cases[] = {
        {1, 0, "seed 999999999999999999\n"},
        {2, 1, "40 pump 0\n"},
        {2, 2, "40 pump 10000000 1 26 49 53 62\n"},
        {1, 3, "turn 1 1000000 fedcba9876543210\n"},
        {2, 4, "10000000000 turn 2 0 0000000000000000\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::line(r.events[c.event], c.version), c.text) << c.text;
    // A start level of 0 means no game line, so the heading stands alone.
    EXPECT_EQ(journal::head(2, 0, 0), "kestrow-recording 2\n");
    EXPECT_EQ(journal::head(1, 7, 6), "kestrow-recording 1\ngame 7 6\n");
}

}  // namespace
