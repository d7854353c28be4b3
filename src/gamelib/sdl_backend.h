// sdl_backend.h -- what the files of the SDL2 back-end share: the scaled window and the gamepads
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <string>

#include "gamelib/gamelib.h"

// Raises CL_Error: what failed, and SDL's reason.
[[noreturn]] void fail(const CL_String &what);
// Whether the display was asked for and did not answer.
bool displayFailed();
// Waits for the display and the window opening alongside, if they are; their failure becomes the
// game's error. Whatever needs the window asks first: once the window is there, that is one test.
void awaitWindow();
// The window once it is open, and not still opening alongside; null before.
SDL_Window *openedWindow();

// A PNG file decoded by libspng (picture_png.cpp). Each step raises CL_Error with the reason in
// plain words, without the file's name.
class PngFile {
public:
    // Reads the signature and the header: the picture's size is known from here. bytes must
    // outlive the object.
    explicit PngFile(const std::string &bytes);
    ~PngFile();
    PngFile(const PngFile &) = delete;
    PngFile &operator=(const PngFile &) = delete;
    // The pixels, transparency applied, the rest of the file checked to its end: a new surface,
    // the caller's to free, in RGB24 for a picture stored as 8-bit RGB with no see-through
    // colour, in ARGB8888 for every other.
    SDL_Surface *pixels();

    std::uint32_t width = 0, height = 0;

private:
    void check(int error) const;
    std::uint8_t bitDepth = 0, colourType = 0;
    const std::string &bytes;
    struct spng_ctx *context;
};
// A picture's size as the error lines give it: "width x height".
CL_String pictureSize(std::uint32_t width, std::uint32_t height);

// A loaded picture's pixels in ARGB8888, as decoded (before any conversion for the window): a new
// surface, the caller's to free. For the tests, as is freePicture: the game keeps its pictures
// until it ends.
SDL_Surface *picturePixels(const CL_Surface *picture);
void freePicture(CL_Surface *picture);

// The error console's message box (platform_linux.cpp): the text with its lines broken at spaces
// into lines of at most width characters. A quoted name is never broken; a word or name longer
// than a line has a line of its own.
CL_String wrapLines(const CL_String &text, size_t width);

// The window (window_sdl.cpp). The game draws a frame of a fixed size; the window may be any size
// from that up, and shows the frame as large as fits, its aspect kept, centred (frame_scale.h).

// Opens the window for a frame of that size, at the size and in the mode the start options ask.
SDL_Window *openWindow(const char *title, int width, int height, bool fullscreen);
// Shows the window black, before the first frame.
void showBlank();
// Before the window is destroyed.
void closeWindow();
// Where the game draws its frame: the window's own pixels when the window is the frame's size.
SDL_Surface *frameSurface();
// Shows the frame drawn so far.
void presentFrame();
// Alt+Enter and F11 toggle fullscreen; true when the key was one of them.
bool takeWindowKey(const SDL_KeyboardEvent &key);
// Shows the frame again when the window system lost it or the window changed size.
void windowChanged(const SDL_WindowEvent &event);

// The scaled window on X11 (present_x11.cpp; present_none.cpp elsewhere): two pictures of the
// window's size in memory shared with the X server, drawn into in turn, so that the next frame is
// scaled into one while the X server copies the other onto the screen. Elsewhere, or where the X
// server cannot share memory with the game, the window's own pixels serve alone.

// Makes the pictures for the window at that size, black, for pixels of that format; false where
// they cannot be had.
bool openSharedPictures(SDL_Window *window, int width, int height, Uint32 format);
void closeSharedPictures();
bool sharedPicturesOpen();
struct SharedPixels {
    Uint8 *pixels;
    int pitch;
};
// The picture to draw the next frame into, once the X server is done with it.
SharedPixels nextSharedPicture();
// Shows that area of the picture just drawn; the next frame goes into the other.
void showSharedPicture(const SDL_Rect &area);
// Watches the window on X11 for another program destroying it, which the X server reports as an
// error on the next request about it; windowLost says whether that has happened.
void watchWindow(SDL_Window *window);
bool windowLost();

// The gamepads (gamepad_sdl.cpp), read as the keys they stand for.

// Starts looking for gamepads, the first time only; those already plugged in arrive as events.
void openGamepads();
void closeGamepads();
void gamepadEvent(const SDL_Event &event);
// Whether a gamepad is plugged in and read.
bool gamepadsPlugged();
// The keys the gamepads hold now or pressed since the last call.
std::bitset<CL_NUM_KEYS> gamepadKeys();

// The sound (audio_sdl.cpp): the game's sounds, mixed into one device.

// With every frame presented: the sounds the game asked for since the last start. The first frame
// reads the sound files (a file missing or broken raises CL_Error) and opens the device.
void startSounds();

// The program's mute key, or its button on a gamepad, turns the sound off and on.
void toggleMute();
bool soundMuted();
// Before SDL stops: the device closed, and its opening waited for, within a bound. False when
// the device did not answer in time and was left to the process's end, SDL with it.
bool closeAudio();
