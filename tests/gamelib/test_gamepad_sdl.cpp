// test_gamepad_sdl.cpp -- gamepads on SDL's virtual joystick, read as keys
#include <cstdlib>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

// A gamepad as SDL's virtual joystick driver offers one, with every button and axis of a game
// controller in SDL's own order, so that SDL maps it as a controller.
class VirtualPad {
public:
    // A failed attach or open is reported with ADD_FAILURE, which doesn't end the test, so the
    // body runs on with joystick null and unplug() has to cope with that.
    VirtualPad()
    {
        int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        // A negative index means that the attach failed, and there is then no device to open.
        joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (joystick == nullptr)
            ADD_FAILURE() << "no virtual pad: " << SDL_GetError();
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    // Setting a button or axis only stores the new state. SDL turns it into events at its next
    // update, so a change undone before that update is never seen.
    void button(int which, bool down) { SDL_JoystickSetVirtualButton(joystick, which, down); }
    // The value has to lie in -32768 to 32767, the range of Sint16, or the cast changes it.
    void axis(int which, int value) { SDL_JoystickSetVirtualAxis(joystick, which, Sint16(value)); }

    // Takes the pad away as if its cable were pulled, with no release of what it holds. A second
    // call returns at once because joystick is null by then, so a test may unplug a pad that the
    // destructor unplugs again.
    void unplug()
    {
        if (joystick == nullptr)
            return;
        // The instance id has to be read while the joystick is still open. It stays with the
        // device, whereas a device index shifts as other pads come and go, so the index to detach
        // is looked up afresh by id.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
                SDL_JoystickDetachVirtual(index);
    }

private:
    // Null when the pad could not be opened and after unplug().
    SDL_Joystick *joystick = nullptr;
};

// The keys down as of the last pump, by number.
std::vector<int> keysDown()
{
    // The keys come out in ascending order of their numbers, and the vectors compared with this
    // one must list them in that order too, whatever order they were pressed in.
    std::vector<int> keys;
    for (int key = 0; key < CL_NUM_KEYS; ++key)
        if (CL_Keyboard::get_keycode(key))
            keys.push_back(key);
    return keys;
}

// Turns a table's key column into what keysDown() should return: 0 gives an empty list, any other
// number a list of that one key. Comparing whole lists also catches an extra key that is down.
std::vector<int> only(int key) { return key == 0 ? std::vector<int>{} : std::vector<int>{key}; }

// SDL passes gamepad input on only to a program with the keyboard focus, which the dummy
// driver's window never gets.
void readPadsWithoutFocus() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

class Gamepads : public SdlBackend {
protected:
    // Gamepads are looked for from the first pump on.
    void SetUp() override
    {
        readPadsWithoutFocus();
        // This pump runs before a test body creates its pads, so those pads count as plugged in
        // while the game is running. GamepadsAtStart covers a pad that is there earlier.
        CL_System::keep_alive();
    }
};

// Marks a table row that tests a button. It can't be 0, since SDL numbers the left stick's X axis
// 0.
constexpr int NO_AXIS = -1;

TEST_F(Gamepads, EachButtonAndStickDirectionReadsAsItsKeyWhileHeld)
{
    VirtualPad pad;
    // Lets a pump take in the new pad before anything on it is moved.
    CL_System::keep_alive();
    struct Case {
        const char *name;
        // The axis column decides which kind of row this is; the -1 under button in the stick rows
        // is never used.
        int button, axis, value, key;  // key 0: reads as no key at all
    } cases[] = {
        {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, NO_AXIS, 0, CL_KEY_LEFT},
        {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, NO_AXIS, 0, CL_KEY_UP},
        {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, NO_AXIS, 0, CL_KEY_RIGHT},
        {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, NO_AXIS, 0, CL_KEY_DOWN},
        {"A", SDL_CONTROLLER_BUTTON_A, NO_AXIS, 0, CL_KEY_SPACE},
        {"B", SDL_CONTROLLER_BUTTON_B, NO_AXIS, 0, CL_KEY_ESCAPE},
        {"Y", SDL_CONTROLLER_BUTTON_Y, NO_AXIS, 0, CL_KEY_C},
        {"Start", SDL_CONTROLLER_BUTTON_START, NO_AXIS, 0, CL_KEY_P},
        {"Back", SDL_CONTROLLER_BUTTON_BACK, NO_AXIS, 0, CL_KEY_Q},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, NO_AXIS, 0, CL_KEY_Z},
        {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, NO_AXIS, 0, CL_KEY_X},
        {"X", SDL_CONTROLLER_BUTTON_X, NO_AXIS, 0, 0},
        {"Guide", SDL_CONTROLLER_BUTTON_GUIDE, NO_AXIS, 0, 0},
        {"left stick pressed", SDL_CONTROLLER_BUTTON_LEFTSTICK, NO_AXIS, 0, 0},
        {"left stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, CL_KEY_LEFT},
        {"left stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, CL_KEY_RIGHT},
        {"left stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, CL_KEY_UP},
        {"left stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, CL_KEY_DOWN},
        {"right stick left", -1, SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0},
        {"right stick down", -1, SDL_CONTROLLER_AXIS_RIGHTY, 32767, 0},
        {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.axis == NO_AXIS)
            pad.button(c.button, true);
        else
            pad.axis(c.axis, c.value);
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key));
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key)) << "still held at the next pump";
        if (c.axis == NO_AXIS)
            pad.button(c.button, false);
        else
            pad.axis(c.axis, 0);
        // The release has to be pumped before the next row, or this row's key would still be down
        // there.
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), std::vector<int>{}) << "released";
    }
}

TEST_F(Gamepads, XTurnsTheSoundOffAndOnAsItIsPressed)
{
    VirtualPad pad;
    CL_System::keep_alive();
    // The starting state is read instead of assumed. If the sound is on at first, the loop expects
    // muted after the first press and on again after the second, which also leaves it as it was
    // found.
    const bool mutedAtStart = soundMuted();
    for (bool muted : {!mutedAtStart, mutedAtStart}) {
        pad.button(SDL_CONTROLLER_BUTTON_X, true);
        CL_System::keep_alive();
        EXPECT_EQ(soundMuted(), muted) << "pressed";
        // A second pump with X still down must not switch the sound again: the change comes with
        // the press, not with each pump.
        CL_System::keep_alive();
        EXPECT_EQ(soundMuted(), muted) << "held";
        pad.button(SDL_CONTROLLER_BUTTON_X, false);
        CL_System::keep_alive();
        EXPECT_EQ(soundMuted(), muted) << "released";
        EXPECT_EQ(keysDown(), std::vector<int>{});
    }
}

// The limit is tested from both sides: 10000 either way still reads as centred, and 10001 already
// gives a key.
TEST_F(Gamepads, TheLeftStickMovesNothingInsideItsDeadZone)
{
    VirtualPad pad;
    CL_System::keep_alive();
    struct Case {
        int axis, value, key;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 10000, 0},  {SDL_CONTROLLER_AXIS_LEFTX, 10001, CL_KEY_RIGHT},
        {SDL_CONTROLLER_AXIS_LEFTX, -10000, 0}, {SDL_CONTROLLER_AXIS_LEFTX, -10001, CL_KEY_LEFT},
        {SDL_CONTROLLER_AXIS_LEFTY, 10000, 0},  {SDL_CONTROLLER_AXIS_LEFTY, 10001, CL_KEY_DOWN},
        {SDL_CONTROLLER_AXIS_LEFTY, -10000, 0}, {SDL_CONTROLLER_AXIS_LEFTY, -10001, CL_KEY_UP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis) + " at " + std::to_string(c.value));
        pad.axis(c.axis, c.value);
        CL_System::keep_alive();
        EXPECT_EQ(keysDown(), only(c.key));
        // Each axis keeps its value until it is set again. Without this, -10001 on X would still
        // hold Left while the Y rows are tested.
        pad.axis(c.axis, 0);
        CL_System::keep_alive();
    }
    // Both axes are past 10000 and each is judged by itself, so one stick holds two keys at once.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_DOWN})) << "diagonal";
}

// SDL reads the virtual pad at each update; updating by hand between two pumps puts a press and
// its release into one pump's events.
TEST_F(Gamepads, APressAndReleaseBetweenPumpsReadsDownOnce)
{
    VirtualPad pad;
    CL_System::keep_alive();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    // Without this update the release below would overwrite the press, and SDL would have nothing
    // to report.
    SDL_JoystickUpdate();
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickUpdate();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickUpdate();
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_UP, CL_KEY_SPACE}));
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{}) << "a tap reads as down once";
}

// Left is held by a pad and the keyboard at once, then passes from one pad to the other, and stays
// down until the last holder lets go.
TEST_F(Gamepads, SeveralPadsAndTheKeyboardHoldKeysEachOnItsOwn)
{
    VirtualPad first, second;
    CL_System::keep_alive();
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    press(SDL_SCANCODE_LEFT, SDL_KEYDOWN);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE}));
    press(SDL_SCANCODE_LEFT, SDL_KEYUP);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE})) << "the pad holds Left";
    // One pad lets go of Left and the other takes it up within the same pump, so the key must not
    // drop out in between.
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_LEFT, CL_KEY_SPACE})) << "the other pad's stick";
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{CL_KEY_SPACE});
}

// The unplugged pad holds a button and a stick direction, and both must be let go without a
// release event from the test, while the other pad's Start stays down.
TEST_F(Gamepads, UnpluggingAPadLetsGoOfWhatItHeld)
{
    VirtualPad kept, unplugged;
    CL_System::keep_alive();
    kept.button(SDL_CONTROLLER_BUTTON_START, true);
    unplugged.button(SDL_CONTROLLER_BUTTON_A, true);
    unplugged.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_P, CL_KEY_RIGHT, CL_KEY_SPACE}));
    unplugged.unplug();
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), std::vector<int>{CL_KEY_P});
    VirtualPad pluggedAgain;
    CL_System::keep_alive();
    pluggedAgain.button(SDL_CONTROLLER_BUTTON_B, true);
    CL_System::keep_alive();
    EXPECT_EQ(keysDown(), (std::vector<int>{CL_KEY_P, CL_KEY_ESCAPE})) << "a pad plugged in later";
}

// Gamepads are looked for only from the first pump on, so this runs in a process of its own in
// which no pump has run yet.
void plugInBeforeTheFirstPumpAndExitWithWhatItReads()
{
    readPadsWithoutFocus();
    // No pump has run here, so the test starts SDL's joystick subsystem itself in order to attach
    // a pad.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    VirtualPad pad;
    CL_System::keep_alive();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    CL_System::keep_alive();
    // The exit code carries the result to the parent process: 0 if Space alone is down, 1 for
    // anything else.
    std::exit(keysDown() == std::vector<int>{CL_KEY_SPACE} ? 0 : 1);
}

// A plain TEST, because the Gamepads fixture pumps in SetUp, which would be too early here.
TEST(GamepadsAtStart, APadPluggedInBeforeTheGameStartsIsRead)
{
    // In this style GoogleTest starts the test program anew for the child instead of going on from
    // a fork, so pumps run by earlier tests leave no trace in it. The child sets up its own
    // display for the same reason.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            CL_SetupCore::init(false);
            CL_SetupDisplay::init(false);
            CL_Display::set_videomode(640, 480, 24, false, false, true);
            plugInBeforeTheFirstPumpAndExitWithWhatItReads();
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
