// test_input_sdl.cpp -- the keyboard on SDL2: the key map, key states at each pump, closing
#include <cstdlib>
#include <fstream>
#include <string>

#include "gamelib/journal.h"
#include "sdl_fixture.h"

namespace {

// Puts SDL key events in through the fixture's press, lets CL_System::keep_alive take them in, and
// reads the result back through CL_Keyboard::get_keycode. A press or release shows only after the
// next pump, so nearly every check follows a keep_alive. The tests release the keys they press,
// and the mute test presses M twice so that the sound ends as it began. Closing cannot be undone,
// so it is tried in child processes and the parent's window stays open.
TEST_F(SdlBackend, PhysicalKeysReadAsTheLibrarysKeyNumbers)
{
    struct Case {
        SDL_Scancode code;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 1},        {SDL_SCANCODE_C, CL_KEY_C}, {SDL_SCANCODE_P, CL_KEY_P},
        {SDL_SCANCODE_X, CL_KEY_X}, {SDL_SCANCODE_Z, 26},       {SDL_SCANCODE_ESCAPE, 49},
        {SDL_SCANCODE_LEFT, 50},    {SDL_SCANCODE_RIGHT, 51},   {SDL_SCANCODE_UP, 52},
        {SDL_SCANCODE_DOWN, 53},    {SDL_SCANCODE_SPACE, 62},
    };
    for (const Case &c : cases) {
        press(c.code, SDL_KEYDOWN);
        CL_System::keep_alive();
        // Reading the whole range catches a scancode that sets a second key number as well as one
        // that sets the wrong number.
        for (int key = 0; key < CL_NUM_KEYS; ++key)
            EXPECT_EQ(CL_Keyboard::get_keycode(key), key == c.key) << "scancode " << c.code;
        press(c.code, SDL_KEYUP);
        CL_System::keep_alive();
        // The key must be up again here, since the next case expects every key but its own to be
        // up.
        EXPECT_FALSE(CL_Keyboard::get_keycode(c.key)) << "scancode " << c.code;
    }
    // Valid key numbers run from 0 to CL_NUM_KEYS - 1; the number just outside each end reads as
    // up.
    EXPECT_FALSE(CL_Keyboard::get_keycode(-1));
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_NUM_KEYS));
}

TEST_F(SdlBackend, KeyStatesChangeOnlyAtAPumpAndAQuickTapIsNeverLost)
{
    press(SDL_SCANCODE_SPACE, SDL_KEYDOWN);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN);
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "before any pump";
    CL_System::sleep(5);
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "sleeping pumps nothing";

    // Space's press and release now wait for the same pump, which must still show the key down
    // once. Left has only its press waiting.
    press(SDL_SCANCODE_SPACE, SDL_KEYUP);  // tapped between two pumps
    CL_System::keep_alive();
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_SPACE));
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_LEFT));

    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN, 1);  // key repeat while held
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_SPACE)) << "a tap reads as down once";
    EXPECT_TRUE(CL_Keyboard::get_keycode(CL_KEY_LEFT)) << "a held key reads as down at every pump";

    // Both events reach one pump. If the repeat counted as a new press, Left would read as down
    // with no release left to lift it.
    press(SDL_SCANCODE_LEFT, SDL_KEYUP);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN, 1);  // a stray repeat after the release
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_LEFT));
}

TEST_F(SdlBackend, MTurnsTheSoundOffAndOnAndNeverReachesTheGameNorTheRecording)
{
    std::string error;
    // Recording starts before the first press, so a key change caused by M would end up in the
    // file searched below.
    ASSERT_TRUE(journal::record("", error)) << error;
    const bool mutedAtStart = soundMuted();
    struct Case {
        const char *what;
        Uint32 type;
        Uint8 repeat;
        bool toggles;
    } cases[] = {
        {"M pressed", SDL_KEYDOWN, 0, true},       {"M held", SDL_KEYDOWN, 1, false},
        {"M released", SDL_KEYUP, 0, false},       {"M pressed again", SDL_KEYDOWN, 0, true},
        {"M released again", SDL_KEYUP, 0, false},
    };
    bool muted = mutedAtStart;
    for (const Case &c : cases) {
        press(SDL_SCANCODE_M, c.type, c.repeat);
        CL_System::keep_alive();
        // On booleans, != flips muted when toggles is true and keeps it otherwise. Starting
        // unmuted, the five cases expect true, true, true, false, false.
        muted = muted != c.toggles;
        EXPECT_EQ(soundMuted(), muted) << c.what;
        for (int key = 0; key < CL_NUM_KEYS; ++key)
            EXPECT_FALSE(CL_Keyboard::get_keycode(key)) << c.what << ": key " << key;
    }
    EXPECT_EQ(soundMuted(), mutedAtStart);
    const std::string file = scratch + "m.rec";
    ASSERT_TRUE(journal::writeTo(file, 0, 0));
    journal::stop();
    std::ifstream in(file);
    std::string line;
    // Key changes are recorded as pump lines, so the file may hold none.
    while (std::getline(in, line))
        EXPECT_EQ(line.find("pump"), std::string::npos) << "recorded: " << line;
}

TEST_F(SdlBackend, PumpsWithNothingToDoComeBackAndChangeNoKey)
{
    press(SDL_SCANCODE_P, SDL_KEYDOWN);
    CL_System::keep_alive();
    // No event arrives during these pumps, so P must stay down from its single press.
    for (int pump = 0; pump < 20; ++pump) {
        CL_System::keep_alive();
        ASSERT_TRUE(CL_Keyboard::get_keycode(CL_KEY_P)) << "pump " << pump;
    }
    press(SDL_SCANCODE_P, SDL_KEYUP);
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_P));
}

// Closing is for good, so each way of closing runs in a child process of its own.
void closeAndExitWithEscapeAndQHeld(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    // This field matters only for SDL_WINDOWEVENT; an SDL_QUIT event carries no window data.
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    CL_System::keep_alive();
    // Releases that come after the closing must not lift the two held keys.
    press(SDL_SCANCODE_ESCAPE, SDL_KEYUP);
    press(SDL_SCANCODE_Q, SDL_KEYUP);
    for (int pump = 0; pump < 3; ++pump) {
        CL_System::keep_alive();
        // P was never pressed, so checking it shows that closing holds Escape and Q rather than
        // every key.
        if (!CL_Keyboard::get_keycode(CL_KEY_ESCAPE) || !CL_Keyboard::get_keycode(CL_KEY_Q) ||
            CL_Keyboard::get_keycode(CL_KEY_P))
            std::exit(1);
    }
    std::exit(0);
}

TEST_F(SdlBackend, ClosingTheWindowHoldsEscapeAndQFromThenOn)
{
    EXPECT_EXIT(closeAndExitWithEscapeAndQHeld(SDL_WINDOWEVENT), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(closeAndExitWithEscapeAndQHeld(SDL_QUIT), testing::ExitedWithCode(0), "");
    // The children's closings happened in their own copies of the process, so this pump in the
    // parent must find Escape up.
    CL_System::keep_alive();
    EXPECT_FALSE(CL_Keyboard::get_keycode(CL_KEY_ESCAPE)) << "the window is still open here";
}

}  // namespace
