// gamepad_sdl.cpp -- gamepads on SDL2 read as keys: several at once, plugged in at any time
#include "gamelib/backend.h"
#include "gamelib/sdl_backend.h"

namespace {

// Pads beyond this many are not read.
constexpr int MAX_PADS = 8;
// Out of 32767: a stick at rest, or brushed in passing, moves nothing.
constexpr int DEAD_ZONE = 10000;

struct Pad {
    SDL_GameController *controller;
    SDL_JoystickID id;
    std::bitset<SDL_CONTROLLER_BUTTON_MAX> buttons;  // held down
    int stickX, stickY;                              // the left stick, -32768 to 32767
};

Pad pads[MAX_PADS];
std::bitset<CL_NUM_KEYS> tapped;  // keys pressed on a pad since the last call of gamepadKeys
bool opened = false;

// SDL's button at each place on the pad that the program may give a key (CL_PadButton's order).
constexpr SDL_GameControllerButton PLACES[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
};

// The key a button stands for, or 0: the D-pad's are the arrows, the others the program's.
int buttonKey(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return CL_KEY_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return CL_KEY_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return CL_KEY_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return CL_KEY_DOWN;
    }
    const CL_ProgramFacts &program = front::program();
    for (int i = 0; i < program.padKeys; ++i)
        if (PLACES[static_cast<int>(program.pad[i].button)] == button)
            return program.pad[i].key;
    return 0;
}

// The arrow a stick position along one axis stands for, or 0 inside the dead zone.
int stickKey(int value, int less, int more)
{
    return value < -DEAD_ZONE ? less : value > DEAD_ZONE ? more : 0;
}

std::bitset<CL_NUM_KEYS> held(const Pad &pad)
{
    std::bitset<CL_NUM_KEYS> keys;
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        if (pad.buttons[button])
            keys[buttonKey(button)] = true;
    keys[stickKey(pad.stickX, CL_KEY_LEFT, CL_KEY_RIGHT)] = true;
    keys[stickKey(pad.stickY, CL_KEY_UP, CL_KEY_DOWN)] = true;
    return keys;
}

Pad *padOf(SDL_JoystickID id)
{
    for (Pad &pad : pads)
        if (pad.controller != nullptr && pad.id == id)
            return &pad;
    return nullptr;
}

void plugIn(int deviceIndex)
{
    if (padOf(SDL_JoystickGetDeviceInstanceID(deviceIndex)) != nullptr)
        return;
    for (Pad &pad : pads) {
        if (pad.controller != nullptr)
            continue;
        // A pad SDL cannot open stays unread; the keyboard still plays.
        SDL_GameController *controller = SDL_GameControllerOpen(deviceIndex);
        if (controller != nullptr) {
            pad.controller = controller;
            pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        }
        return;
    }
}

// Whatever the pad held is let go with it.
void unplug(Pad &pad)
{
    SDL_GameControllerClose(pad.controller);
    pad = {};
}

void pressButton(const SDL_ControllerButtonEvent &event)
{
    Pad *pad = padOf(event.which);
    if (pad == nullptr || event.button >= SDL_CONTROLLER_BUTTON_MAX)
        return;
    // The button of the program's mute key mutes, and stands for no key of the game.
    int key = buttonKey(event.button);
    if (key != 0 && key == front::program().muteKey) {
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            toggleMute();
        return;
    }
    pad->buttons[event.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
    if (event.type == SDL_CONTROLLERBUTTONDOWN)
        tapped[key] = true;
}

// A stick position newly past the dead zone counts as a press of its arrow.
void moveStick(int &axis, int value, int less, int more)
{
    int before = stickKey(axis, less, more);
    axis = value;
    int now = stickKey(axis, less, more);
    if (now != before)
        tapped[now] = true;
}

void moveAxis(const SDL_ControllerAxisEvent &event)
{
    Pad *pad = padOf(event.which);
    if (pad == nullptr)
        return;
    if (event.axis == SDL_CONTROLLER_AXIS_LEFTX)
        moveStick(pad->stickX, event.value, CL_KEY_LEFT, CL_KEY_RIGHT);
    else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY)
        moveStick(pad->stickY, event.value, CL_KEY_UP, CL_KEY_DOWN);
}

}  // namespace

void openGamepads()
{
    if (opened)
        return;
    opened = true;
    // Without gamepad support the keyboard still plays: a failure here only means no pads.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void closeGamepads()
{
    for (Pad &pad : pads)
        if (pad.controller != nullptr)
            unplug(pad);
    tapped.reset();
    if (opened)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    opened = false;
}

void gamepadEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: plugIn(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (Pad *pad = padOf(event.cdevice.which))
            unplug(*pad);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: pressButton(event.cbutton); break;
    case SDL_CONTROLLERAXISMOTION: moveAxis(event.caxis); break;
    }
}

bool gamepadsPlugged()
{
    for (const Pad &pad : pads)
        if (pad.controller != nullptr)
            return true;
    return false;
}

std::bitset<CL_NUM_KEYS> gamepadKeys()
{
    std::bitset<CL_NUM_KEYS> keys = tapped;
    for (const Pad &pad : pads)
        if (pad.controller != nullptr)
            keys |= held(pad);
    keys[0] = false;  // where the buttons and stick positions that stand for no key went
    tapped.reset();
    return keys;
}
