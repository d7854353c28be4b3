// window_sdl.cpp -- the game's window on SDL2: its frame scaled to fit, fullscreen, start size
#include "gamelib/sdl_backend.h"
#include "gamelib/sdl_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

SDL_Window *window = nullptr;
int frameWidth = 0, frameHeight = 0;  // the frame the game draws, as it asked for the window

// While the window is the frame's size the game draws straight into the window's pixels, as it
// always did; at any other size it draws into offscreen, and each present scales that into them.
SDL_Surface *offscreen = nullptr;
SDL_Surface *frame = nullptr;   // where the game draws: offscreen or the window's pixels
SDL_Surface *screen = nullptr;  // the window's pixels at the last layout, unless shared pictures
int windowWidth = 0, windowHeight = 0;  // the window's size at the last layout
int factor = 1;
SDL_Rect picture{};      // the scaled frame's place in the window; black bars around it
bool barsShown = false;  // the whole window has been shown since the last layout

int startScale = 1;
bool startFullscreen = false;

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
    factor = std::max(1, std::min(windowWidth / frameWidth, windowHeight / frameHeight));
    picture = {(windowWidth - frameWidth * factor) / 2, (windowHeight - frameHeight * factor) / 2,
               frameWidth * factor, frameHeight * factor};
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
        factor = 1;
        picture = {0, 0, frameWidth, frameHeight};
        return;
    }
    useOffscreen(screen->format->format);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
}

// One row of the frame into the window, each pixel repeated F times; F known to the compiler
// lets it copy whole groups at once. Where SSE2 is there (every x86-64), four pixels at a time
// become F full stores; into an aligned row they go straight to memory, past the cache: the window
// system reads them from there, and nothing of the frame is read back here.
#if defined(__SSE2__)
template <int F, bool STREAM> int widenFours(const Uint32 *in, Uint32 *out, int width)
{
    auto put = [](__m128i *to, __m128i four) {
        if constexpr (STREAM)
            _mm_stream_si128(to, four);
        else
            _mm_storeu_si128(to, four);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 4 * F) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
        __m128i *to = reinterpret_cast<__m128i *>(out);
        if constexpr (F == 2) {
            put(to, _mm_unpacklo_epi32(four, four));
            put(to + 1, _mm_unpackhi_epi32(four, four));
        } else if constexpr (F == 3) {
            put(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
            put(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
            put(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            static_assert(F == 4, "four pixels widen into two, three or four stores");
            put(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
            put(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
            put(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
            put(to + 3, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    return x;
}
#endif

template <int F> void widenRow(const Uint32 *in, Uint32 *out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    x = reinterpret_cast<uintptr_t>(out) % 16 == 0 ? widenFours<F, true>(in, out, width)
                                                   : widenFours<F, false>(in, out, width);
    out += x * F;
#endif
    for (; x < width; ++x)
        for (int i = 0; i < F; ++i)
            *out++ = in[x];
}

void widenRow(const Uint32 *in, Uint32 *out, int width)
{
    switch (factor) {
    case 1: std::memcpy(out, in, size_t(width) * 4); break;
    case 2: widenRow<2>(in, out, width); break;
    case 3: widenRow<3>(in, out, width); break;
    case 4: widenRow<4>(in, out, width); break;
    default:
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < factor; ++i)
                *out++ = in[x];
    }
}

// Each frame pixel becomes a factor x factor block. Every window pixel is written once: each row
// of blocks is the frame's row widened factor times (the row read stays in the cache), or without
// SSE2 widened once and copied down.
void scaleFrame(Uint8 *pixels, int pitch)
{
    for (int y = 0; y < frameHeight; ++y) {
        const Uint32 *in = reinterpret_cast<const Uint32 *>(
            static_cast<const Uint8 *>(offscreen->pixels) + y * offscreen->pitch);
        Uint8 *top = pixels + (picture.y + y * factor) * pitch + picture.x * 4;
#if defined(__SSE2__)
        for (int i = 0; i < factor; ++i)
            widenRow(in, reinterpret_cast<Uint32 *>(top + i * pitch), frameWidth);
#else
        widenRow(in, reinterpret_cast<Uint32 *>(top), frameWidth);
        for (int i = 1; i < factor; ++i)
            std::memcpy(top + i * pitch, top, size_t(picture.w) * 4);
#endif
    }
#if defined(__SSE2__)
    _mm_sfence();  // the stores past the cache are all done before the window system reads them
#endif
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
    if (factor == 1) {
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

void setWindowStart(int scale, bool fullscreen)
{
    startScale = scale;
    startFullscreen = fullscreen;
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
