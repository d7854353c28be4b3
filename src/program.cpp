// program.cpp -- Kestrow's facts for the game library layer: its name, its data, its keys
#include "gamelib/gamelib.h"

namespace {

// Wrapped for an 80-column console.
const char KEYS[] = "Keys on the title screen: P plays, C opens the manual, Q quits.\n"
                    "Keys in play: the arrows turn and move the tank, Space fires, Z and X speed\n"
                    "the pace up and slow it down, Esc ends the game.\n"
                    "Alt+Enter or F11 switches between the window and fullscreen.\n"
                    "M, or X on a gamepad, turns the sound off and on, anywhere.\n";

constexpr int KEY_M = CL_KEY_A + ('M' - 'A');

// Fire and leave on the face buttons, the manual on Y, play and quit on Start and Back, the pace on
// the shoulders; X mutes, as M does.
const CL_PadKey PAD[] = {
    {CL_PadButton::A, CL_KEY_SPACE},
    {CL_PadButton::B, CL_KEY_ESCAPE},
    {CL_PadButton::Y, CL_KEY_C},
    {CL_PadButton::START, CL_KEY_P},
    {CL_PadButton::BACK, CL_KEY_Q},
    {CL_PadButton::LEFT_SHOULDER, CL_KEY_Z},
    {CL_PadButton::RIGHT_SHOULDER, CL_KEY_X},
    {CL_PadButton::X, KEY_M},
};

const CL_Program program({"Kestrow", "io.kestrow.Kestrow", "/../share/games/kestrow", "images",
                          KEYS, KEY_M, PAD, sizeof PAD / sizeof PAD[0]});

}  // namespace
