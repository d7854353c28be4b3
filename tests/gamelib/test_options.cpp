// test_options.cpp -- the command line: what each set of arguments chooses, and each refusal's line
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/options.h"

namespace {

// Parses the words as they would follow the program's name.
std::string parseWords(std::vector<std::string> words, options::Chosen &chosen)
{
    // The program's name takes the place of argv[0]. The vector was passed by value, so the
    // caller's words stay as they were.
    words.insert(words.begin(), "kestrow-linux");
    // The pointers are gathered only after the insert, which may move the strings. They point into
    // words, which outlives the call to parse. An empty word gives a pointer to its terminating
    // null.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    // As in main, a null pointer ends argv, and the count, taken from words, leaves it out.
    argv.push_back(nullptr);
    return options::parse(static_cast<int>(words.size()), argv.data(), chosen);
}

TEST(Options, EachOptionIsNotedWithItsValue)
{
    // The last two members have defaults, so a row names them only when it expects mute or integer
    // to be set.
    struct Case {
        std::vector<std::string> words;
        int scale;
        bool fullscreen, record, play, fast, help, version;
        std::string file;  // the recording's or the playback's
        bool mute = false;
        bool integer = false;
    };
    // A row without --scale expects a scale of 1. A repeated option takes its last value: 2 then 8
    // gives 8, and a.rec then b.rec gives b.rec. Options may come in any order, so --fast may
    // stand before the --play it belongs to. In the help row the 99 is not stored and the scale
    // stays 1.
    const Case cases[] = {
        {{}, 1, false, false, false, false, false, false, ""},
        {{"--fullscreen", "--scale", "3"}, 3, true, false, false, false, false, false, ""},
        {{"--scale", "2", "--scale", "8"}, 8, false, false, false, false, false, false, ""},
        {{"--record", "game.rec", "--scale", "1"},
         1,
         false,
         true,
         false,
         false,
         false,
         false,
         "game.rec"},
        {{"--fast", "--play", "a.rec"}, 1, false, false, true, true, false, false, "a.rec"},
        {{"--play", "a.rec", "--play", "b.rec"},
         1,
         false,
         false,
         true,
         false,
         false,
         false,
         "b.rec"},
        {{"-h"}, 1, false, false, false, false, true, false, ""},
        {{"--version"}, 1, false, false, false, false, false, true, ""},
        {{"--mute"}, 1, false, false, false, false, false, false, "", true},
        {{"--play", "a.rec", "--mute", "--scale", "2"},
         2,
         false,
         false,
         true,
         false,
         false,
         false,
         "a.rec",
         true},
        {{"--integer", "--fullscreen"},
         1,
         true,
         false,
         false,
         false,
         false,
         false,
         "",
         false,
         true},
        {{"--scale", "2", "--integer"},
         2,
         false,
         false,
         false,
         false,
         false,
         false,
         "",
         false,
         true},
        // Asked for help, the player gets it whatever the options' values mean.
        {{"--scale", "99", "--fast", "--help"}, 1, false, false, false, true, true, false, ""},
    };
    for (const Case &c : cases) {
        // A new Chosen for each row keeps one row's options out of the next and lets the defaults
        // be checked.
        options::Chosen chosen;
        const std::string said = testing::PrintToString(c.words);
        // An empty answer means the words were accepted. The assertion ends the test otherwise,
        // since the fields below would then say little.
        ASSERT_EQ(parseWords(c.words, chosen), "") << said;
        EXPECT_EQ(chosen.scale, c.scale) << said;
        EXPECT_EQ(chosen.fullscreen, c.fullscreen) << said;
        EXPECT_EQ(chosen.record, c.record) << said;
        EXPECT_EQ(chosen.play, c.play) << said;
        EXPECT_EQ(chosen.fast, c.fast) << said;
        EXPECT_EQ(chosen.help, c.help) << said;
        EXPECT_EQ(chosen.version, c.version) << said;
        EXPECT_EQ(chosen.mute, c.mute) << said;
        EXPECT_EQ(chosen.integer, c.integer) << said;
        // One column serves both file names. A row that records is compared with recordFile, and
        // any other with playFile, which must be empty when no playback was asked for.
        EXPECT_EQ(c.record ? chosen.recordFile : chosen.playFile, c.file) << said;
    }
}

TEST(Options, AWrongCommandLineGetsALineSayingWhy)
{
    struct Case {
        std::vector<std::string> words;
        // The whole line parse returns, compared for equality, so a change of wording in a refusal
        // must be made here too.
        std::string wrong;
    };
    // Help excuses a bad value but not an unknown option, so --help with -x is still refused. A
    // word that looks like an option is not taken as a file name, as --record followed by --scale
    // shows. Each --scale value is checked even if a later one replaces it: x then 2 is refused
    // for the x. The limits are tried just outside, at 0 and 9.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--help", "-x"}, "unknown option \"-x\""},
        {{"game.rec"}, "unexpected argument \"game.rec\""},
        {{"--record"}, "--record needs FILE after it"},
        {{"--scale"}, "--scale needs N after it"},
        {{"--record", "--scale", "2"}, "--record needs FILE after it, not the option \"--scale\""},
        {{"--record", ""}, "--record needs FILE after it, and the name given is empty"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 8, not \"0\""},
        {{"--scale", "9"}, "--scale takes a whole number from 1 to 8, not \"9\""},
        {{"--scale", "2x"}, "--scale takes a whole number from 1 to 8, not \"2x\""},
        {{"--scale", ""}, "--scale takes a whole number from 1 to 8, not \"\""},
        {{"--scale", "x", "--scale", "2"}, "--scale takes a whole number from 1 to 8, not \"x\""},
        {{"--record", "a.rec", "--play", "b.rec"}, "--record and --play cannot go together"},
        {{"--fast"}, "--fast goes only with --play FILE"},
        {{"--fast", "--record", "a.rec"}, "--fast goes only with --play FILE"},
        // Control characters never reach the terminal raw: a title set, a line split.
        {{"\x1b]0;pwned\a"}, "unexpected argument \"\\x1b]0;pwned\\x07\""},
        {{"--a\nb"}, "unknown option \"--a\\nb\""},
        {{"--record", "--x\ty"}, "--record needs FILE after it, not the option \"--x\\ty\""},
        {{"--scale", "2\r"}, "--scale takes a whole number from 1 to 8, not \"2\\x0d\""},
    };
    for (const Case &c : cases) {
        options::Chosen chosen;
        EXPECT_EQ(parseWords(c.words, chosen), c.wrong) << testing::PrintToString(c.words);
    }
}

TEST(Options, TheHelpNamesTheProgramEveryOptionAndTheKeys)
{
    // A path is given, but the usage line below must show only its last part, kestrow-linux.
    const std::string help = options::usage("/usr/games/kestrow-linux");
    // With a start position of 0, rfind can match only at the very beginning, so 0 means the help
    // opens with this text and a mismatch gives npos.
    EXPECT_EQ(help.rfind("usage: kestrow-linux [--fullscreen] [--mute] [--scale N] [--integer] "
                         "[--record FILE | --play FILE [--fast]] | --help | --version\n",
                         0),
              0u)
        << help;
    // The two leading spaces tie a word to the option's own entry further down. The usage line
    // also names the options, but with a single space or a bracket before them, so it cannot
    // satisfy these searches.
    for (const char *word : {"  --fullscreen", "  --scale N", "  --record FILE", "  --play FILE",
                             "  --fast", "  --integer", "  --help", "-h", "  --version", "P plays",
                             "C opens", "Q quits", "Space fires", "Esc ends", "F11", "  --mute",
                             "M, or X on a gamepad, turns the sound off and on"})
        EXPECT_NE(help.find(word), std::string::npos) << word << " is missing from:\n" << help;
    // A backslash separates folders as well, and the .exe ending stays in the name.
    EXPECT_EQ(options::usage("C:\\Kestrow\\Kestrow.exe").rfind("usage: Kestrow.exe ", 0), 0u);
}

}  // namespace
