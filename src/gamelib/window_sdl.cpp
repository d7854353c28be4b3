// window_sdl.cpp -- the game's window on SDL2: its frame scaled to fit, fullscreen, start size
#include "gamelib/backend.h"
#include "gamelib/frame_scale.h"
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

#include <algorithm>

namespace {

SDL_Window *window = nullptr;
int frameWidth = 0, frameHeight = 0;  // the frame the game draws, as it asked for the window

// While the window is the frame's size the game draws straight into the window's pixels, as it
// always did; at any other size it draws into offscreen, and each present scales that into them.
SDL_Surface *offscreen = nullptr;
SDL_Surface *frame = nullptr;   // where the game draws: offscreen or the window's pixels
SDL_Surface *screen = nullptr;  // the window's pixels at the last layout, unless shared pictures
int windowWidth = 0, windowHeight = 0;  // the window's size at the last layout
SDL_Rect picture{};      // the scaled frame's place in the window; black bars around it
FrameScaler scaler;      // ready for the picture's size
bool barsShown = false;  // the whole window has been shown since the last layout

int startScale = 1;
bool startFullscreen = false;
bool wholeFactors = false;  // --integer: the frame scaled by whole factors only

void createOffscreen(Uint32 format)
{
    offscreen = SDL_CreateRGBSurfaceWithFormat(0, frameWidth, frameHeight, SDL_BITSPERPIXEL(format),
                                               format);
    if (offscreen == nullptr)
        fail("Cannot make room for the frame");
}

// A plain copy of the pixels, whatever alpha the window's format may carry.
// SDL writes the clipped rectangle back, so each copy gets its own.
void copyFrame(SDL_Surface *from, SDL_Surface *to, SDL_Rect where)
{
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(from, nullptr, to, &where);
}

// The frame drawn offscreen, for a window of another size than the frame's.
void useOffscreen(Uint32 format)
{
    if (offscreen == nullptr) {
        createOffscreen(format);
        SDL_FillRect(offscreen, nullptr, 0);
    }
    frame = offscreen;
    const Placement place =
        placeFrame(frameWidth, frameHeight, windowWidth, windowHeight, wholeFactors);
    picture = {place.x, place.y, place.width, place.height};
    scaler.prepare(frameWidth, frameHeight, picture.w, picture.h);
}

// The frame scaled into the picture's place in the window's pixels.
void scaleFrame(Uint8 *pixels, int pitch)
{
    scaler.scale(static_cast<const Uint8 *>(offscreen->pixels), offscreen->pitch,
                 pixels + picture.y * pitch + picture.x * 4, pitch);
}

// Fits the frame into the window at its present size. Resizing takes the window's pixels away
// only when they are asked for again, so a frame drawn straight into them is kept first.
void layOut()
{
    if (frame != nullptr && frame != offscreen) {
        if (offscreen == nullptr)
            createOffscreen(frame->format->format);
        copyFrame(frame, offscreen, {0, 0, 0, 0});
    }
    barsShown = false;
    // A window of another size than the frame's, on X11, is shown from two pictures of the
    // layer's own; SDL's window surface is then never asked for, which would be a third.
    SDL_GetWindowSizeInPixels(window, &windowWidth, &windowHeight);
    const Uint32 format =
        offscreen != nullptr ? offscreen->format->format : SDL_GetWindowPixelFormat(window);
    if ((windowWidth != frameWidth || windowHeight != frameHeight) &&
        openSharedPictures(window, windowWidth, windowHeight, format)) {
        screen = nullptr;
        useOffscreen(format);
        return;
    }
    closeSharedPictures();
    screen = SDL_GetWindowSurface(window);
    if (screen == nullptr)
        fail("Cannot reach the window's pixels");
    windowWidth = screen->w;
    windowHeight = screen->h;
    if (screen->w == frameWidth && screen->h == frameHeight) {
        if (frame != nullptr)
            copyFrame(offscreen, screen, {0, 0, 0, 0});
        frame = screen;
        picture = {0, 0, frameWidth, frameHeight};
        return;
    }
    useOffscreen(screen->format->format);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
}

// The part of the window to show: all of it the first time after a layout, for the bars.
SDL_Rect shownPart()
{
    SDL_Rect whole{0, 0, windowWidth, windowHeight}, shown;
    if (!barsShown) {
        barsShown = true;
        return whole;
    }
    SDL_IntersectRect(&picture, &whole, &shown);
    return shown;
}

// Puts the frame into the window's pixels and shows them; false when SDL refused, or the window
// has changed size since the last layout.
bool draw()
{
    if (frame == screen)
        return SDL_UpdateWindowSurface(window) == 0;
    if (sharedPicturesOpen()) {
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(window, &width, &height);
        if (width != windowWidth || height != windowHeight)
            return false;
        const SharedPixels into = nextSharedPicture();
        scaleFrame(into.pixels, into.pitch);
        showSharedPicture(shownPart());
        return true;
    }
    if (picture.w == frameWidth && picture.h == frameHeight) {
        copyFrame(offscreen, screen, picture);  // clipped if the window is smaller
    } else if (screen->format->BytesPerPixel == 4) {
        scaleFrame(static_cast<Uint8 *>(screen->pixels), screen->pitch);
    } else {
        SDL_Rect where = picture;
        SDL_BlitScaled(offscreen, nullptr, screen, &where);
    }
    const SDL_Rect shown = shownPart();
    return SDL_UpdateWindowSurfaceRects(window, &shown, 1) == 0;
}

// SDL refuses to show the window's pixels once it has taken them away (the window changed size,
// or went fullscreen or back): those still hold the frame, which is laid out anew and shown.
bool show()
{
    if (draw())
        return true;
    layOut();
    return draw();
}

// The largest factor up to the one asked for, times the display's scale, at which the window fits
// the first display.
int startFactor()
{
    const int wanted = startScale * displayScale();
    SDL_Rect usable;
    if (wanted == 1 || SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    return std::max(1, std::min({wanted, usable.w / frameWidth, usable.h / frameHeight}));
}

}  // namespace

void backend::startWindow(int scale, bool fullscreen, bool integer)
{
    startScale = scale;
    startFullscreen = fullscreen;
    wholeFactors = integer;
}

SDL_Window *openWindow(const char *title, int width, int height, bool fullscreen)
{
    frameWidth = width;
    frameHeight = height;
    const int scale = startFactor();
    const int where = scale > 1 ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
    Uint32 flags =
        windowFlags() | (fullscreen || startFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow(title, where, where, width * scale, height * scale, flags);
    if (window == nullptr)
        return nullptr;
    watchWindow(window);
    SDL_SetWindowMinimumSize(window, width, height);
    layOut();
    return window;
}

// The window black before the first frame: every pixel of it is touched once, by this process and
// by the window system, while the pictures load rather than when the title is shown.
void showBlank()
{
    if (screen == nullptr)
        return;  // the shared pictures start black, and were touched when they were made
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
}

void closeWindow()
{
    closeSharedPictures();
    if (offscreen != nullptr)
        SDL_FreeSurface(offscreen);
    offscreen = frame = screen = nullptr;
    window = nullptr;
}

SDL_Surface *frameSurface()
{
    if (frame == nullptr)
        throw CL_Error("Cannot draw before the display mode is set");
    return frame;
}

void presentFrame()
{
    frameSurface();
    if (!show())
        fail("Cannot show the frame");
}

bool takeWindowKey(const SDL_KeyboardEvent &key)
{
    SDL_Scancode code = key.keysym.scancode;
    bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (!(enter && (key.keysym.mod & KMOD_ALT) != 0) && code != SDL_SCANCODE_F11)
        return false;
    if (key.type == SDL_KEYDOWN && key.repeat == 0 && window != nullptr) {
        bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        // The desktop's own resolution: no mode change. Going back, SDL restores the window's
        // size and place.
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        layOut();
        show();
    }
    return true;
}

void windowChanged(const SDL_WindowEvent &event)
{
    // The title screen is presented once; show it again when the window system lost it or the
    // window changed size. What it lost may be the bars too: the window has no background the
    // window system could paint them with.
    if (frame == nullptr)
        return;
    if (event.event == SDL_WINDOWEVENT_EXPOSED)
        barsShown = false;
    if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        show();
}
