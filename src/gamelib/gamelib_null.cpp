// gamelib_null.cpp -- the headless back-end: no window, no picture or sound files read
#include "gamelib/gamelib_null.h"

#include <ctime>
#include <vector>

#include "gamelib/backend.h"

struct CL_SurfaceData {};
struct CL_SoundData {
    CL_String file;
};

namespace nullback {

void (*keys)(long pump, CL_Keys &down) = nullptr;
long long (*clock)() = nullptr;
void (*flipped)(const CL_Surface *last) = nullptr;
void (*started)(const CL_String &file) = nullptr;

}  // namespace nullback

namespace {

long pumps = 0;
const CL_Surface *lastDrawn = nullptr;
std::vector<const CL_SoundData *> asked;  // since the last flip, kept only for started
CL_SurfaceData picture;                   // every picture's: a picture is known by its name alone

}  // namespace

void nullback::restart()
{
    front::releaseKeys();
    pumps = 0;
}

void backend::start(Part) {}
void backend::stop(Part) {}
void backend::openConsole(const CL_String &, int, int) {}
void backend::redirectOutput() {}
void backend::showCloseMessage() {}
void backend::closeConsole() {}

void backend::startWindow(int, bool, bool) {}
void backend::setVideoMode(int, int, int, bool, bool, bool) {}
void backend::startMuted(bool) {}

void backend::pump(CL_Keys &down, int (*)(int))
{
    down.reset();
    if (nullback::keys != nullptr)
        nullback::keys(pumps, down);
    ++pumps;
}

void backend::sleep(int) {}

long long backend::clock()
{
    return nullback::clock != nullptr ? nullback::clock()
                                      : static_cast<long long>(std::time(nullptr));
}

// No picture file is read, so there is no size to check.
void backend::registerSizes(const char *, int, const CL_DrawnSize *, int) {}

// Headless, a picture is known by its name alone.
CL_SurfaceData *backend::loadPicture(const CL_String &, CL_InputSourceProvider *, bool, bool)
{
    return &picture;
}

void backend::draw(const CL_Surface &drawn, int, int, int, CL_DisplayCard *) { lastDrawn = &drawn; }

void backend::present(bool)
{
    for (const CL_SoundData *sound : asked)
        nullback::started(sound->file);
    asked.clear();
    if (nullback::flipped != nullptr)
        nullback::flipped(lastDrawn);
    lastDrawn = nullptr;
}

// Known by its file alone, which is never read.
CL_SoundData *backend::loadSound(const CL_String &file) { return new CL_SoundData{file}; }

void backend::playSound(CL_SoundData *sound)
{
    if (nullback::started != nullptr)
        asked.push_back(sound);
}
