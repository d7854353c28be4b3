// gamelib_sdl.cpp -- the game library layer on SDL2: window, pictures, keyboard, timing
#include "gamelib/gamelib.h"

#include <SDL.h>
#include <SDL_image.h>

#include <bitset>

struct CL_SurfaceData {
    SDL_Surface *pixels;
    bool opaque;  // no transparent pixel: converted to the window's format at first draw
};

namespace {

SDL_Window *window = nullptr;

std::bitset<CL_NUM_KEYS> held;    // keys down as of the events handled so far
std::bitset<CL_NUM_KEYS> tapped;  // keys pressed since the last pump, even if released again
std::bitset<CL_NUM_KEYS> down;    // what get_keycode reports until the next pump
bool closed = false;              // the window was closed: the game is asked to leave

// Pictures larger than any window the game could open are corrupt files, not pictures.
constexpr int MAX_PICTURE_SIDE = 8192;

// The video drivers that show the player a window. SDL would otherwise fall back to an off-screen
// driver when no display answers, and the game would run on where nobody can see it.
#ifdef _WIN32
constexpr const char *WINDOW_DRIVERS = "windows";
#else
constexpr const char *WINDOW_DRIVERS = "x11,wayland";
#endif

[[noreturn]] void fail(const CL_String &what) { throw CL_Error(what + ": " + SDL_GetError()); }

#ifndef _WIN32
CL_String describeVariable(const char *name)
{
    const char *value = SDL_getenv(name);
    return CL_String(name) +
           (value != nullptr ? " is \"" + CL_String(value) + "\"" : " is not set");
}
#endif

// What a player can check when no window system answered: where the drivers looked.
CL_String noDisplayReason()
{
#ifdef _WIN32
    return SDL_GetError();
#else
    return "no X11 or Wayland display answers (" + describeVariable("DISPLAY") + ", " +
           describeVariable("WAYLAND_DISPLAY") + ")";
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
        // The title screen is presented once; show it again when the window system lost it.
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && window != nullptr)
            SDL_UpdateWindowSurface(window);
        break;
    }
}

SDL_Surface *windowSurface()
{
    if (window == nullptr)
        throw CL_Error("Cannot draw before the display mode is set");
    SDL_Surface *screen = SDL_GetWindowSurface(window);
    if (screen == nullptr)
        fail("Cannot reach the window's pixels");
    return screen;
}

Uint32 bigEndian(const Uint8 *bytes)
{
    return Uint32(bytes[0]) << 24 | Uint32(bytes[1]) << 16 | Uint32(bytes[2]) << 8 | bytes[3];
}

// Reads the file's signature and header so that a wrong or corrupt file is named as such
// before the decoder tries to allocate for it.
void checkHeader(SDL_RWops *file, const CL_String &name)
{
    static const Uint8 signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Uint8 header[24];
    size_t got = SDL_RWread(file, header, 1, sizeof header);
    if (got == 0)
        throw CL_Error(name + "the file is empty");
    if (got < sizeof header || SDL_memcmp(header, signature, sizeof signature) != 0 ||
        SDL_memcmp(header + 12, "IHDR", 4) != 0)
        throw CL_Error(name + "not a PNG picture");
    Uint32 width = bigEndian(header + 16), height = bigEndian(header + 20);
    if (width == 0 || height == 0 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        throw CL_Error(name + "its header claims an absurd size of " + std::to_string(width) +
                       " x " + std::to_string(height) + " pixels");
    SDL_RWseek(file, 0, RW_SEEK_SET);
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

}  // namespace

void CL_SetupCore::init(bool)
{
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
    bool chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, WINDOW_DRIVERS);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (!chosen)
            throw CL_Error("Cannot open the display: " + noDisplayReason());
        fail("Cannot open the display");
    }
}

void CL_SetupDisplay::deinit()
{
    if (window != nullptr)
        SDL_DestroyWindow(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void CL_Display::set_videomode(int width, int height, int, bool fullscreen, bool allow_resize, bool)
{
    // Without a GPU the OpenGL-backed window surface costs several times more per frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (window != nullptr)
        SDL_DestroyWindow(window);
    Uint32 flags =
        (fullscreen ? SDL_WINDOW_FULLSCREEN : 0) | (allow_resize ? SDL_WINDOW_RESIZABLE : 0);
    CL_ClanApplication *app = CL_ClanApplication::app;
    const char *title = app != nullptr ? app->get_title() : "";
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, flags);
    if (window == nullptr)
        fail("Cannot open a " + std::to_string(width) + " x " + std::to_string(height) + " window");
    windowSurface();
}

void CL_Display::flip_display(bool)
{
    windowSurface();
    if (SDL_UpdateWindowSurface(window) != 0)
        fail("Cannot show the frame");
}

CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *,
                                   bool transparent, bool ignore_alphachannel)
{
    const CL_String name = "Cannot load picture \"" + filename + "\": ";
    if (!transparent || ignore_alphachannel)
        throw CL_Error(name + "only pictures with their own transparency are supported");
    SDL_RWops *file = SDL_RWFromFile(filename.c_str(), "rb");
    if (file == nullptr)
        throw CL_Error(name + SDL_GetError());
    try {
        checkHeader(file, name);
    } catch (...) {
        SDL_RWclose(file);
        throw;
    }
    SDL_Surface *decoded = IMG_LoadPNG_RW(file);
    SDL_RWclose(file);
    if (decoded == nullptr)
        throw CL_Error(name + IMG_GetError());
    // A palette picture's transparent entry becomes alpha here.
    SDL_Surface *argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (argb == nullptr)
        throw CL_Error(name + SDL_GetError());
    bool opaque = fullyOpaque(argb);
    SDL_SetSurfaceBlendMode(argb, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return new CL_Surface(new CL_SurfaceData{argb, opaque});
}

void CL_Surface::put_screen(int x, int y, int, CL_DisplayCard *)
{
    SDL_Surface *screen = windowSurface();
    if (data->opaque && data->pixels->format->format != screen->format->format) {
        SDL_Surface *converted = SDL_ConvertSurface(data->pixels, screen->format, 0);
        if (converted == nullptr)
            fail("Cannot prepare a picture for the window");
        SDL_FreeSurface(data->pixels);
        data->pixels = converted;
    }
    SDL_Rect where{x, y, data->pixels->w, data->pixels->h};
    if (SDL_BlitSurface(data->pixels, nullptr, screen, &where) != 0)
        fail("Cannot draw a picture");
}

bool CL_Keyboard::get_keycode(int button_no)
{
    return button_no >= 0 && button_no < CL_NUM_KEYS && down[button_no];
}

void CL_System::keep_alive()
{
    SDL_Event event;
    bool pending = SDL_PollEvent(&event);
    // The title screen pumps in a tight loop: rest a moment rather than spin. Not
    // SDL_WaitEventTimeout: on X11 it wakes itself through a second connection, which can then
    // name the window that shutting down has just destroyed and end the process with an X error.
    if (!pending) {
        SDL_Delay(1);
        pending = SDL_PollEvent(&event);
    }
    while (pending) {
        handle(event);
        pending = SDL_PollEvent(&event);
    }
    down = held | tapped;
    tapped.reset();
    if (closed) {
        down[CL_KEY_ESCAPE] = true;
        down[CL_KEY_Q] = true;
    }
}

void CL_System::sleep(int millis)
{
    if (millis > 0)
        SDL_Delay(static_cast<Uint32>(millis));
}
