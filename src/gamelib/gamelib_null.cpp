// gamelib_null.cpp -- the game library layer headless: no window, no picture or sound files read
#include "gamelib/gamelib_null.h"

#include <ctime>
#include <vector>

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

CL_Keys down;
long pumps = 0;
const CL_Surface *lastDrawn = nullptr;
std::vector<const CL_SoundData *> asked;  // since the last flip, kept only for started

}  // namespace

void nullback::restart()
{
    down.reset();
    pumps = 0;
}

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &, int, int) {}
CL_ConsoleWindow::~CL_ConsoleWindow() {}
void CL_ConsoleWindow::redirect_stdio() {}
void CL_ConsoleWindow::display_close_message() {}

void CL_SetupCore::init(bool) {}
void CL_SetupCore::deinit() {}
void CL_SetupPNG::init(bool) {}
void CL_SetupPNG::deinit() {}
void CL_SetupDisplay::init(bool) {}
void CL_SetupDisplay::deinit() {}

void CL_Display::set_videomode(int, int, int, bool, bool, bool) {}

void CL_Display::flip_display(bool)
{
    for (const CL_SoundData *sound : asked)
        nullback::started(sound->file);
    asked.clear();
    if (nullback::flipped != nullptr)
        nullback::flipped(lastDrawn);
    lastDrawn = nullptr;
    journal::presented();
}

// No picture file is read, so there is no size to check.
void CL_PNGProvider::register_sizes(const char *, int, const CL_DrawnSize *, int) {}

// The picture is known by its name alone: a playback needs no picture files.
CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *, bool, bool)
{
    return new CL_Surface(new CL_SurfaceData{}, journal::pictureName(filename));
}

// Known by its file alone, which is never read.
CL_Sound *CL_Sound::load(const CL_String &file) { return new CL_Sound(new CL_SoundData{file}); }

void CL_Sound::play()
{
    if (nullback::started != nullptr)
        asked.push_back(data);
}

void CL_Surface::put_screen(int x, int y, int, CL_DisplayCard *)
{
    lastDrawn = this;
    journal::drawn(this, x, y);
}

bool CL_Keyboard::get_keycode(int button_no)
{
    return button_no >= 0 && button_no < CL_NUM_KEYS && down[button_no];
}

void CL_System::keep_alive()
{
    down.reset();
    if (nullback::keys != nullptr)
        nullback::keys(pumps, down);
    ++pumps;
    journal::pumped(down);
}

void CL_System::sleep(int millis) { journal::slept(millis); }

long long CL_System::get_seconds()
{
    long long now =
        nullback::clock != nullptr ? nullback::clock() : static_cast<long long>(std::time(nullptr));
    return journal::seconds(now);
}
