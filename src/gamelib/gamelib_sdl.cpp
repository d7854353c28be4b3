// gamelib_sdl.cpp -- the game library layer on SDL2: set-up, pictures, keyboard, timing
#include <SDL_image.h>

#ifdef __unix__
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "gamelib/journal.h"
#include "gamelib/picture_file.h"
#include "gamelib/sdl_backend.h"

struct CL_SurfaceData {
    SDL_Surface *pixels;
    bool
        opaque;  // no transparent pixel: drawn without blending, smaller ones in the frame's format
};

[[noreturn]] void fail(const CL_String &what) { throw CL_Error(what + ": " + SDL_GetError()); }

namespace {

SDL_Window *window = nullptr;

std::bitset<CL_NUM_KEYS> held;    // keys down as of the events handled so far
std::bitset<CL_NUM_KEYS> tapped;  // keys pressed since the last pump, even if released again
std::bitset<CL_NUM_KEYS> down;    // what get_keycode reports until the next pump
bool closed = false;              // the window was closed: the game is asked to leave

// The video drivers that show the player a window. SDL would otherwise fall back to an off-screen
// driver when no display answers, and the game would run on where nobody can see it. Wayland only
// where a Wayland display is named: libwayland would look for one anyway, and write its own
// complaint to standard error beside the game's line.
#ifdef _WIN32
const char *windowDrivers() { return "windows"; }
#else
const char *windowDrivers()
{
    return SDL_getenv("WAYLAND_DISPLAY") != nullptr || SDL_getenv("WAYLAND_SOCKET") != nullptr
               ? "x11,wayland"
               : "x11";
}
#endif

#ifndef _WIN32
CL_String describeVariable(const char *name)
{
    const char *value = SDL_getenv(name);
    return CL_String(name) +
           (value != nullptr ? " is \"" + CL_String(value) + "\"" : " is not set");
}
#endif

// The class the desktop ties the window to its menu entry by (its StartupWMClass).
constexpr const char *WINDOW_CLASS = "io.kestrow.Kestrow";

// The game's own icon for its window; a window without one is no harm, so a failure is let be.
void setWindowIcon()
{
    static const unsigned char icon[] = {
#include "window_icon.inc"
    };
    SDL_Surface *picture = IMG_Load_RW(SDL_RWFromConstMem(icon, sizeof icon), 1);
    if (picture == nullptr)
        return;
    SDL_SetWindowIcon(window, picture);
    SDL_FreeSurface(picture);
}

// What a player can check when no window system answered: where the drivers looked.
CL_String noDisplayReason()
{
#ifdef _WIN32
    return SDL_GetError();
#else
    return "no X11 or Wayland display answers (" + describeVariable("DISPLAY") + ", " +
           describeVariable("WAYLAND_DISPLAY") + "; SDL says: " + SDL_GetError() + ")";
#endif
}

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

// Decodes again a picture that failed, with standard error caught, for libpng's own reason; the
// first attempt has already written that reason to standard error, so it is not echoed again.
std::string decoderSays([[maybe_unused]] const std::string &bytes)
{
    std::string said;
#ifdef __unix__
    std::fflush(stderr);
    std::FILE *capture = std::tmpfile();
    int original = capture != nullptr ? dup(STDERR_FILENO) : -1;
    if (original < 0) {
        if (capture != nullptr)
            std::fclose(capture);
        return said;
    }
    dup2(fileno(capture), STDERR_FILENO);
    SDL_RWops *png = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_FreeSurface(IMG_LoadPNG_RW(png));
    SDL_RWclose(png);
    std::fflush(stderr);
    dup2(original, STDERR_FILENO);
    close(original);
    std::rewind(capture);
    char buffer[512];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        said.append(buffer, got);
    std::fclose(capture);
#endif
    return said;
}

// SDL_image reports every failure of libpng as "Error reading the PNG file.", while libpng writes
// its own reason to standard error: the reason given is libpng's where there is one. (The Windows
// build decodes with stb_image, whose reason SDL_image passes on.) Only a picture that fails pays
// for catching it.
SDL_Surface *decode(const std::string &bytes, CL_String &reason)
{
    SDL_RWops *png = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface *decoded = IMG_LoadPNG_RW(png);
    SDL_RWclose(png);
    if (decoded != nullptr)
        return decoded;
    reason = IMG_GetError();
    const std::string said = decoderSays(bytes);
    const std::string mark = "libpng error: ";
    size_t at = said.rfind(mark);
    if (at != std::string::npos)
        reason = "the PNG decoder says: " +
                 said.substr(at + mark.size(), said.find_first_of("\r\n", at) - at - mark.size());
    return nullptr;
}

#ifdef __unix__
// Sets an environment variable for the life of one set-up call and then puts back what was there,
// so that the programs the game starts later (the manual's viewer) see the environment as it was.
// A null value leaves the environment alone.
class TemporaryVariable {
public:
    TemporaryVariable(const char *name, const char *value) : name(value != nullptr ? name : "")
    {
        if (value == nullptr)
            return;
        const char *old = getenv(name);
        hadValue = old != nullptr;
        if (hadValue)
            saved = old;
        setenv(name, value, 1);
    }
    ~TemporaryVariable()
    {
        if (name.empty())
            return;
        if (hadValue)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    TemporaryVariable(const TemporaryVariable &) = delete;
    TemporaryVariable &operator=(const TemporaryVariable &) = delete;

private:
    std::string name;
    std::string saved;
    bool hadValue = false;
};

// Whether D-Bus would find no session bus: neither an address in the environment nor the
// per-user socket.
bool sessionBusMissing()
{
    if (getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        return false;
    const char *runtime = getenv("XDG_RUNTIME_DIR");
    struct stat socket;
    return runtime == nullptr || stat((std::string(runtime) + "/bus").c_str(), &socket) != 0 ||
           !S_ISSOCK(socket.st_mode);
}
#else
// Elsewhere SDL's start reads no compose table and starts no D-Bus.
class TemporaryVariable {
public:
    TemporaryVariable(const char *, const char *) {}
};

bool sessionBusMissing() { return false; }
#endif

// A picture that cannot hold a transparent pixel: no alpha channel, palette or colour key.
bool opaqueFormat(SDL_Surface *pixels)
{
    return pixels->format->Amask == 0 && pixels->format->palette == nullptr &&
           !SDL_HasColorKey(pixels);
}

// A picture that covers the whole frame (the title) is drawn once each time it is shown: the
// draw converts it on the way, which costs less than a converted copy kept beside it.
bool fillsFrame(const SDL_Surface *pixels, const SDL_Surface *frame)
{
    return pixels->w >= frame->w && pixels->h >= frame->h;
}

// An opaque picture is drawn by a plain copy once it is in the format it is drawn into: convert
// it once. Takes the picture over; null when the conversion fails.
SDL_Surface *convertedFor(SDL_Surface *pixels, const SDL_PixelFormat *format)
{
    if (pixels->format->format == format->format)
        return pixels;
    SDL_Surface *converted = SDL_ConvertSurface(pixels, format, 0);
    SDL_FreeSurface(pixels);
    return converted;
}

bool fullyOpaque(const SDL_Surface *argb)
{
    for (int y = 0; y < argb->h; ++y) {
        const Uint32 *row = reinterpret_cast<const Uint32 *>(
            static_cast<const Uint8 *>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xff)
                return false;
    }
    return true;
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

bool waitForEvents(int timeout);

bool backToBack()
{
    if (lastPumpEnd == 0)
        return false;
    Uint64 since = SDL_GetPerformanceCounter() - lastPumpEnd;
    return since * 1000000 < BACK_TO_BACK_US * SDL_GetPerformanceFrequency();
}

// Opening the display and the window is mostly waiting on the window system and SDL's own setting
// up: on Linux it goes on beside the loading of the pictures, and whatever needs the window waits
// for it first. On Windows a window answers only the thread that made it, and the browser has one
// thread. A driver the player or a test names opens in line, with no thread to wait for.
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
constexpr bool OPEN_ALONGSIDE = true;
#else
constexpr bool OPEN_ALONGSIDE = false;
#endif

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

// The same, and their failure becomes the game's error. Every draw asks: once the window is
// there, that is one test.
void awaitWindow()
{
    if (!opening.alongside.joinable())
        return;
    finishOpening();
    if (!opening.fault.empty())
        throw CL_Error(std::exchange(opening.fault, CL_String()));
}

}  // namespace

bool displayFailed() { return displayAbsent; }

void CL_SetupCore::init(bool)
{
    // With no session bus to join, D-Bus would try to start one (dbus-launch) for SDL's sake;
    // an address it cannot use makes SDL go on without D-Bus at once, as it would after the
    // attempt.
    TemporaryVariable noAutolaunch("DBUS_SESSION_BUS_ADDRESS",
                                   sessionBusMissing() ? "disabled:" : nullptr);
    if (SDL_Init(0) != 0)
        fail("Cannot start SDL");
}

void CL_SetupCore::deinit() { SDL_Quit(); }

void CL_SetupPNG::init(bool)
{
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        throw CL_Error(CL_String("Cannot start PNG support: ") + IMG_GetError());
}

void CL_SetupPNG::deinit() { IMG_Quit(); }

void CL_SetupDisplay::init(bool)
{
    // A driver the user or a test names (SDL_VIDEODRIVER) is taken as it stands.
    opening.chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!opening.chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, windowDrivers());
    // The game reads keys, never text: spare Xlib parsing the whole compose table when SDL opens
    // its input method.
    opening.noCompose = std::make_unique<TemporaryVariable>("XCOMPOSEFILE", "/dev/null");
    // The window's class, read as the video starts, unless the player names one.
    opening.windowClass = std::make_unique<TemporaryVariable>(
        "SDL_VIDEO_X11_WMCLASS", SDL_getenv("SDL_VIDEO_X11_WMCLASS") ? nullptr : WINDOW_CLASS);
    // Alongside, the video starts with the window.
    if (OPEN_ALONGSIDE && !opening.chosen)
        return;
    struct PutBack {
        ~PutBack() { putBackVariables(); }
    } putBack;
    startVideo();
}

void CL_SetupDisplay::deinit()
{
    finishOpening();
    closeGamepads();
    closeWindow();
    if (window != nullptr)
        SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The window is always resizable: the layer scales the frame to whatever size the player gives it.
void CL_Display::set_videomode(int width, int height, int, bool fullscreen, bool, bool)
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
    if (!OPEN_ALONGSIDE || opening.chosen) {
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

void CL_Display::flip_display(bool)
{
    awaitWindow();
    presentFrame();
    journal::presented();
}

namespace {

CL_Surface *readPicture(const CL_String &filename, bool transparent, bool ignore_alphachannel)
{
    const CL_String name = "Cannot load picture \"" + filename + "\": ";
    if (!transparent || ignore_alphachannel)
        throw CL_Error(name + "only pictures with their own transparency are supported");
    const std::string bytes = readPictureFile(filename, name);
    CL_String reason;
    SDL_Surface *decoded = decode(bytes, reason);
    if (decoded == nullptr)
        throw CL_Error(name + reason);
    SDL_Surface *pixels = decoded;
    bool opaque = opaqueFormat(decoded);
    if (!opaque) {
        // A palette picture's transparent entry becomes alpha here.
        pixels = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(decoded);
        if (pixels == nullptr)
            throw CL_Error(name + SDL_GetError());
        opaque = fullyOpaque(pixels);
    }
    // Straight into the window's format while the window is there to say which it is; a window
    // still opening alongside leaves that to the first draw.
    SDL_Surface *screen =
        !opening.alongside.joinable() && window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (opaque && screen != nullptr && !fillsFrame(pixels, screen) &&
        (pixels = convertedFor(pixels, screen->format)) == nullptr)
        throw CL_Error(name + SDL_GetError());
    SDL_SetSurfaceBlendMode(pixels, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return new CL_Surface(new CL_SurfaceData{pixels, opaque}, journal::pictureName(filename));
}

}  // namespace

CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *,
                                   bool transparent, bool ignore_alphachannel)
{
    try {
        return readPicture(filename, transparent, ignore_alphachannel);
    } catch (const CL_Error &) {
        // The display is asked for before the pictures: a display that did not open is the error.
        awaitWindow();
        throw;
    }
}

void CL_Surface::put_screen(int x, int y, int, CL_DisplayCard *)
{
    awaitWindow();
    SDL_Surface *screen = frameSurface();
    if (data->opaque && !fillsFrame(data->pixels, screen) &&
        (data->pixels = convertedFor(data->pixels, screen->format)) == nullptr)
        fail("Cannot prepare a picture for the window");
    SDL_Rect where{x, y, data->pixels->w, data->pixels->h};
    if (SDL_BlitSurface(data->pixels, nullptr, screen, &where) != 0)
        fail("Cannot draw a picture");
    journal::drawn(this, x, y);
}

bool CL_Keyboard::get_keycode(int button_no)
{
    return button_no >= 0 && button_no < CL_NUM_KEYS && down[button_no];
}

void CL_System::keep_alive()
{
    awaitWindow();
    // Finding the gamepads takes several milliseconds, which the title screen need not wait for.
    openGamepads();
    bool idle = backToBack();
    SDL_Event event;
    bool pending = SDL_PollEvent(&event);
    // A fast playback never rests.
    if (!pending && journal::pauses()) {
        // Play pumps once a turn and keeps its 1 ms rest; the title screen pumps back to back
        // and may rest until something happens. When nothing came, the pump just done has
        // already seen everything else there was. A playback rests to keep the recorded pace.
        int rest =
            journal::restBeforePump(idle ? gamepadsPlugged() ? PAD_WAIT_MS : IDLE_WAIT_MS : 1);
        if (idle || rest > 1) {
            pending = waitForEvents(rest) && SDL_PollEvent(&event);
        } else {
            SDL_Delay(static_cast<Uint32>(rest));
            pending = SDL_PollEvent(&event);
        }
    }
    while (pending) {
        handle(event);
        pending = SDL_PollEvent(&event);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (windowLost())
        throw CL_Error("The game's window is gone: another program destroyed it");
#endif
    down = held | tapped | gamepadKeys();
    tapped.reset();
    if (closed) {
        down[CL_KEY_ESCAPE] = true;
        down[CL_KEY_Q] = true;
    }
    lastPumpEnd = SDL_GetPerformanceCounter();
    journal::pumped(down);
}

void CL_System::sleep(int millis)
{
    journal::slept(millis);
    if (millis > 0 && journal::pauses())
        SDL_Delay(static_cast<Uint32>(millis));
}

long long CL_System::get_seconds()
{
    return journal::seconds(static_cast<long long>(std::time(nullptr)));
}

// Last in the file: the window system's own header brings macros that the code above must not
// see.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <poll.h>
#endif

namespace {

// Waits until the window system has something for the game, or timeout milliseconds; false when
// nothing came. On X11 it waits on the display connection itself: SDL_WaitEventTimeout there
// wakes itself by sending an event through a second connection, which can reach the server after
// shutting down has destroyed the window, and an X error then ends the process. Elsewhere SDL's
// wait is sound.
bool waitForEvents(int timeout)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // The pump before this has flushed the connection and read everything that was there.
        pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
        return poll(&connection, 1, timeout) != 0;
    }
#endif
    return SDL_WaitEventTimeout(nullptr, timeout) != 0;
}

}  // namespace
