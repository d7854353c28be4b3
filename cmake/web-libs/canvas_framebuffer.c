/* canvas_framebuffer.c -- SDL's window surface shown on the page's canvas, in place of SDL's own */
#include "SDL_internal.h"

#include "SDL_hints.h"
#include "video/emscripten/SDL_emscriptenvideo.h"

/* Needs _THIS, which the video header above defines. */
#include "video/emscripten/SDL_emscriptenframebuffer.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

/* Four bytes a pixel, red first, the fourth unused: the canvas's byte order. */
static const Uint32 SURFACE_FORMAT = SDL_PIXELFORMAT_BGR888;
static const Uint32 OPAQUE = 0xff000000;

int Emscripten_CreateWindowFramebuffer(_THIS, SDL_Window *window, Uint32 *format, void **pixels,
                                       int *pitch)
{
    SDL_WindowData *data = (SDL_WindowData *)window->driverdata;
    int w, h;
    (void)_this;
    SDL_FreeSurface(data->surface);
    data->surface = NULL;
    SDL_GetWindowSize(window, &w, &h);
    data->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SURFACE_FORMAT);
    if (!data->surface)
        return -1;
    *format = SURFACE_FORMAT;
    *pixels = data->surface->pixels;
    *pitch = data->surface->pitch;
    return 0;
}

/* The canvas wants an opaque alpha in the fourth byte. SDL's own version copies the frame into a
   picture of the page's and sets the alpha there in script, a loop over every pixel that the
   browser runs slowly until it has optimised it, which held up a page's first frame. Here
   compiled code sets it in place, and the canvas takes the frame straight from it. */
int Emscripten_UpdateWindowFramebuffer(_THIS, SDL_Window *window, const SDL_Rect *rects,
                                       int numrects)
{
    SDL_Surface *surface = ((SDL_WindowData *)window->driverdata)->surface;
    Uint32 *pixel, *end;
    (void)_this;
    (void)rects;
    (void)numrects;
    if (!surface)
        return SDL_SetError("Couldn't find framebuffer surface for window");
    pixel = (Uint32 *)surface->pixels;
    end = pixel + surface->h * surface->pitch / 4;
    for (; pixel < end; ++pixel)
        *pixel |= OPAQUE;

    /* The block is the page's script, not C. */
    /* clang-format off */
    MAIN_THREAD_EM_ASM({
        var w = $0;
        var h = $1;
        var pixels = $2;
        var SDL2 = Module['SDL2'] || (Module['SDL2'] = {});
        if (SDL2.ctxCanvas !== Module['canvas']) {
            SDL2.ctx = Module['createContext'](Module['canvas'], false, true);
            SDL2.ctxCanvas = Module['canvas'];
        }
        // The canvas reads the pixels where they lie, with no copy made in between.
        var pixels8 = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
        SDL2.ctx.putImageData(new ImageData(pixels8, w, h), 0, 0);
    }, surface->w, surface->h, surface->pixels);
    /* clang-format on */

    /* Back to the browser, which shows the frame meanwhile. */
    if (emscripten_has_asyncify() && SDL_GetHintBoolean(SDL_HINT_EMSCRIPTEN_ASYNCIFY, SDL_TRUE))
        emscripten_sleep(0);
    return 0;
}

void Emscripten_DestroyWindowFramebuffer(_THIS, SDL_Window *window)
{
    SDL_WindowData *data = (SDL_WindowData *)window->driverdata;
    (void)_this;
    SDL_FreeSurface(data->surface);
    data->surface = NULL;
}
