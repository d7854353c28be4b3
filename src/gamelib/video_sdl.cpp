// video_sdl.cpp -- SDL's start, the window opening alongside the pictures, and the flip

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "gamelib/backend.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

[[noreturn]] void fail(const CL_String &what) { throw CL_Error(what + ": " + SDL_GetError()); }

namespace {

SDL_Window *window = nullptr;

// The game's own icon for its window; a window without one is no harm, so a failure is let be.
void setWindowIcon()
{
    static const unsigned char icon[] = {
#include "window_icon.inc"
    };
    try {
        const std::string bytes(reinterpret_cast<const char *>(icon), sizeof icon);
        SDL_Surface *picture = PngFile(bytes).pixels();
        SDL_SetWindowIcon(window, picture);
        SDL_FreeSurface(picture);
    } catch (const CL_Error &) {
    }
}

// Opening the display and the window is mostly waiting on the window system and SDL's own setting
// up: where the platform allows (opensAlongside) it goes on beside the loading of the pictures,
// and whatever needs the window waits for it first. A driver the player or a test names opens in
// line, with no thread to wait for.
struct Opening {
    bool chosen = false;  // the driver was named by the player or a test
    // Variables SDL reads as its video starts, put back once it has.
    std::unique_ptr<TemporaryVariable> noCompose, windowClass;
    std::thread alongside;
    CL_String fault;  // why the display or the window did not open alongside
    ~Opening()
    {
        if (alongside.joinable())
            alongside.join();
    }
};
Opening opening;

void putBackVariables()
{
    opening.noCompose.reset();
    opening.windowClass.reset();
}

std::atomic<bool> displayAbsent{false};

void startVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
        return;
    displayAbsent = true;
    if (!opening.chosen)
        throw CL_Error("Cannot open the display: " + noDisplayReason());
    fail("Cannot open the display");
}

void openDisplay(const std::string &title, int width, int height, bool fullscreen)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        startVideo();
    window = openWindow(title.c_str(), width, height, fullscreen);
    if (window == nullptr)
        fail("Cannot open a " + std::to_string(width) + " x " + std::to_string(height) + " window");
    setWindowIcon();
}

// Waits for the display and the window opening alongside, if they are.
void finishOpening()
{
    if (!opening.alongside.joinable())
        return;
    opening.alongside.join();
    putBackVariables();
}

}  // namespace

bool displayFailed() { return displayAbsent; }

void awaitWindow()
{
    if (!opening.alongside.joinable())
        return;
    finishOpening();
    if (!opening.fault.empty())
        throw CL_Error(std::exchange(opening.fault, CL_String()));
}

SDL_Window *openedWindow() { return opening.alongside.joinable() ? nullptr : window; }

namespace {

void startCore()
{
    // With no session bus to join, D-Bus would try to start one (dbus-launch) for SDL's sake;
    // an address it cannot use makes SDL go on without D-Bus at once, as it would after the
    // attempt.
    TemporaryVariable noAutolaunch("DBUS_SESSION_BUS_ADDRESS",
                                   sessionBusMissing() ? "disabled:" : nullptr);
    if (SDL_Init(0) != 0)
        fail("Cannot start SDL");
}

void startDisplay()
{
    // A driver the user or a test names (SDL_VIDEODRIVER) is taken as it stands.
    opening.chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!opening.chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, windowDrivers());
    // The game reads keys, never text: spare Xlib parsing the whole compose table when SDL opens
    // its input method.
    opening.noCompose = std::make_unique<TemporaryVariable>("XCOMPOSEFILE", "/dev/null");
    // The window's class, which the desktop ties it to its menu entry by (StartupWMClass), read as
    // the video starts, unless the player names one.
    const char *windowClass = front::program().windowClass;
    opening.windowClass = std::make_unique<TemporaryVariable>(
        "SDL_VIDEO_X11_WMCLASS",
        SDL_getenv("SDL_VIDEO_X11_WMCLASS") || *windowClass == '\0' ? nullptr : windowClass);
    // Alongside, the video starts with the window.
    if (opensAlongside() && !opening.chosen)
        return;
    struct PutBack {
        ~PutBack() { putBackVariables(); }
    } putBack;
    startVideo();
}

void stopDisplay()
{
    finishOpening();
    closeGamepads();
    closeWindow();
    if (window != nullptr)
        SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace

// libspng needs no start: that step keeps its place in the start-up order.
void backend::start(Part part)
{
    if (part == Part::CORE)
        startCore();
    else if (part == Part::DISPLAY)
        startDisplay();
}

void backend::stop(Part part)
{
    // SDL's end would close a device left unanswering, and wait for it.
    if (part == Part::CORE) {
        if (closeAudio())
            SDL_Quit();
    } else if (part == Part::DISPLAY) {
        stopDisplay();
    }
}

// The window is always resizable: the layer scales the frame to whatever size the player gives it.
void backend::setVideoMode(int width, int height, int, bool fullscreen, bool, bool)
{
    // Without a GPU the OpenGL-backed window surface costs several times more per frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    awaitWindow();
    if (window != nullptr) {
        closeWindow();
        SDL_DestroyWindow(window);
    }
    CL_ClanApplication *app = CL_ClanApplication::app;
    const std::string title = app != nullptr ? app->get_title() : "";
    if (!opensAlongside() || opening.chosen) {
        openDisplay(title, width, height, fullscreen);
        return;
    }
    opening.alongside = std::thread([=] {
        try {
            openDisplay(title, width, height, fullscreen);
            showBlank();
        } catch (const CL_Error &error) {
            opening.fault = error.message;
        }
    });
}

void backend::present(bool)
{
    awaitWindow();
    presentFrame();
    startSounds();
}
