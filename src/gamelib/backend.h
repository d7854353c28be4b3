// backend.h -- what a back-end gives the front (front.cpp): its parts started and stopped, the
// console, the window, the pump, drawing and presenting, sleeping, the clock, pictures and sounds
//
// Three back-ends give it: SDL2 for the programs (*_sdl.cpp with the platform's files), the null
// one for headless playback (gamelib_null.cpp) and the tests' fake. Each is chosen at link time. A
// back-end knows nothing of recording: the front tells the watcher (watcher.h) what it did.
#pragma once

#include "gamelib/gamelib.h"

namespace backend {

// The parts the game starts (CL_Setup*::init) and stops (deinit).
enum class Part { CORE, PNG, DISPLAY };
void start(Part part);
void stop(Part part);

// The error console (CL_ConsoleWindow): opened, the output sent to it, closed once the player has
// read it.
void openConsole(const CL_String &title, int width, int height);
void redirectOutput();
void showCloseMessage();
void closeConsole();

// The window's first size, scale times the frame's as far as the screen allows, its mode, and
// whether the frame is scaled by whole factors only, as the options ask; then the window for a
// frame of that size.
void startWindow(int scale, bool fullscreen, bool integer);
void setVideoMode(int width, int height, int bpp, bool fullscreen, bool allowResize,
                  bool videoMemory);

// Pumps the window system's events and sets down to the keys the game reads until the next pump.
// rest, when given, says how long a pump with nothing waiting may rest, up to most milliseconds;
// null: the pump never rests (a fast playback).
void pump(CL_Keys &down, int (*rest)(int most));
// Suspends for that many milliseconds (0: not at all).
void sleep(int millis);
// The calendar time in whole seconds.
long long clock();

// Reads and decodes the picture in file; raises CL_Error naming the file and the reason.
CL_SurfaceData *loadPicture(const CL_String &file, CL_InputSourceProvider *provider,
                            bool transparent, bool ignoreAlphaChannel);
// The sizes the game draws its pictures at (CL_PNGProvider::register_sizes).
void registerSizes(const char *folder, int side, const CL_DrawnSize *sizes, int count);
void draw(const CL_Surface &picture, int x, int y, int subImage, CL_DisplayCard *card);
// Shows the frame drawn since the last present, and starts the sounds asked for since.
void present(bool sync);

// Whether the sound starts muted (the options).
void startMuted(bool muted);
// Keeps the sound in file, to be read with the first frame shown.
CL_SoundData *loadSound(const CL_String &file);
// Starts the sound with the next frame presented.
void playSound(CL_SoundData *sound);

}  // namespace backend

// What the front gives a back-end in turn.
namespace front {

// No key down, as at start-up, until the next pump.
void releaseKeys();
// The facts the program handed over (CL_Program); every text empty and no key before.
const CL_ProgramFacts &program();

}  // namespace front
