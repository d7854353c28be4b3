// plain_sdl.cpp -- the start-up reference: a plain SDL2 program that shows one picture
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

// Shows the picture named on the command line (the title picture unless given) in a 640 x 480
// window and waits for the window to be closed, as any small SDL2 program would.
int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "images/other/splash.png";
    // The same window surface as the game's, so that only the work before it differs.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("plain_sdl", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 640, 480, 0);
    SDL_Surface *picture = IMG_Load(path);
    SDL_Surface *screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (picture == nullptr || screen == nullptr) {
        std::fprintf(stderr, "plain_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_BlitSurface(picture, nullptr, screen, nullptr);
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT)
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    SDL_FreeSurface(picture);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
