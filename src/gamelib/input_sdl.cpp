// input_sdl.cpp -- the keyboard on SDL2: the key map, the event pump and its idle waits, sleeps
#include <bitset>
#include <ctime>

#include "gamelib/backend.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

namespace {

std::bitset<CL_NUM_KEYS> held;    // keys down as of the events handled so far
std::bitset<CL_NUM_KEYS> tapped;  // keys pressed since the last pump, even if released again
bool closed = false;              // the window was closed: the game is asked to leave

// The library key number of a physical key, or 0 for a key the game never reads.
int keyNumber(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return CL_KEY_A + (code - SDL_SCANCODE_A);
    switch (code) {
    case SDL_SCANCODE_ESCAPE: return CL_KEY_ESCAPE;
    case SDL_SCANCODE_LEFT: return CL_KEY_LEFT;
    case SDL_SCANCODE_RIGHT: return CL_KEY_RIGHT;
    case SDL_SCANCODE_UP: return CL_KEY_UP;
    case SDL_SCANCODE_DOWN: return CL_KEY_DOWN;
    case SDL_SCANCODE_SPACE: return CL_KEY_SPACE;
    default: return 0;
    }
}

void handle(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (takeWindowKey(event.key))
            break;
        int key = keyNumber(event.key.keysym.scancode);
        // The program's mute key works anywhere, and the game never sees it.
        if (key != 0 && key == front::program().muteKey) {
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0)
                toggleMute();
            break;
        }
        if (key == 0 || event.key.repeat)
            break;
        held[key] = event.type == SDL_KEYDOWN;
        if (event.type == SDL_KEYDOWN)
            tapped[key] = true;
        break;
    }
    case SDL_QUIT: closed = true; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            closed = true;
        else
            windowChanged(event.window);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: gamepadEvent(event); break;
    }
}

// Pumps with hardly any time between them come from a loop that only waits for a key (the title
// screen); play draws and presents 16 frames between two pumps, far longer than this.
constexpr Uint64 BACK_TO_BACK_US = 100;
// The longest rest of such a pump: a key or anything else from the window system wakes it at
// once. A gamepad's buttons and a gamepad plugged in are seen only when SDL pumps: with a pad
// plugged in the rest is short enough for its buttons to answer as fast as keys, and without one
// a pad plugged in is found within the longer rest.
constexpr int IDLE_WAIT_MS = 100;
constexpr int PAD_WAIT_MS = 10;

Uint64 lastPumpEnd = 0;  // the performance counter when the last pump ended, 0 before the first

bool backToBack()
{
    if (lastPumpEnd == 0)
        return false;
    Uint64 since = SDL_GetPerformanceCounter() - lastPumpEnd;
    return since * 1000000 < BACK_TO_BACK_US * SDL_GetPerformanceFrequency();
}

// The first event there is, after the rest the pump may take (rest null: none at all); false when
// none came.
bool firstEvent(SDL_Event &event, bool idle, int (*rest)(int most))
{
    bool pending = SDL_PollEvent(&event);
    if (pending || rest == nullptr)
        return pending;
    // Play pumps once a turn and keeps its 1 ms rest; the title screen pumps back to back and may
    // rest until something happens. When nothing came, the pump just done has already seen
    // everything else there was. The front's rest may set another length.
    int millis = rest(idle ? gamepadsPlugged() ? PAD_WAIT_MS : IDLE_WAIT_MS : 1);
    if (idle || millis > 1)
        return waitForEvents(openedWindow(), millis) && SDL_PollEvent(&event);
    SDL_Delay(static_cast<Uint32>(millis));
    return SDL_PollEvent(&event);
}

}  // namespace

void backend::pump(CL_Keys &down, int (*rest)(int most))
{
    awaitWindow();
    // Finding the gamepads takes several milliseconds, which the title screen need not wait for.
    openGamepads();
    SDL_Event event;
    for (bool pending = firstEvent(event, backToBack(), rest); pending;
         pending = SDL_PollEvent(&event))
        handle(event);
    if (windowLost())
        throw CL_Error("The game's window is gone: another program destroyed it");
    down = held | tapped | gamepadKeys();
    tapped.reset();
    if (closed) {
        down[CL_KEY_ESCAPE] = true;
        down[CL_KEY_Q] = true;
    }
    lastPumpEnd = SDL_GetPerformanceCounter();
}

void backend::sleep(int millis)
{
    if (millis > 0)
        SDL_Delay(static_cast<Uint32>(millis));
}

long long backend::clock() { return static_cast<long long>(std::time(nullptr)); }
