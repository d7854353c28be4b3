// fake_gamelib.cpp -- the game library layer for the tests: records every call, draws nothing
#include "fake_gamelib.h"

#include <bitset>
#include <ctime>
#include <fstream>

#include "gamelib/gamelib.h"
#include "gamelib/journal.h"

namespace fake {

std::vector<std::string> log;
bool recording = true;
long flips = 0, pumps = 0;
std::vector<std::set<int>> keys;
std::function<void(long pump)> onPump;
std::set<std::string> failLoad;
std::function<long long()> clock;
Sizes sizes;
std::vector<std::string> soundsLoaded;
std::vector<std::string> heard;

static std::bitset<CL_NUM_KEYS> down;         // the key states of the last pump
static std::vector<std::string> askedSounds;  // since the last flip

void reset()
{
    log.clear();
    recording = true;
    flips = pumps = 0;
    keys.clear();
    onPump = nullptr;
    failLoad.clear();
    clock = nullptr;
    down.reset();
    soundsLoaded.clear();
    heard.clear();
    askedSounds.clear();
}

std::vector<std::string> calls(const std::string &prefix)
{
    std::vector<std::string> found;
    for (const std::string &line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

static void record(const std::string &line)
{
    if (recording)
        log.push_back(line);
}

}  // namespace fake

struct CL_SurfaceData {
    std::string file;
};

struct CL_SoundData {
    std::string file;
};

std::string fake::fileOf(const CL_Surface *surface) { return surface->data->file; }

CL_ConsoleWindow::CL_ConsoleWindow(const CL_String &title, int width, int height)
{
    fake::record("console " + title + " " + std::to_string(width) + " " + std::to_string(height));
}

CL_ConsoleWindow::~CL_ConsoleWindow() { fake::record("console closed"); }
void CL_ConsoleWindow::redirect_stdio() { fake::record("redirect stdio"); }
void CL_ConsoleWindow::display_close_message() { fake::record("close message"); }

void CL_SetupCore::init(bool) { fake::record("init core"); }
void CL_SetupCore::deinit() { fake::record("deinit core"); }
void CL_SetupPNG::init(bool) { fake::record("init png"); }
void CL_SetupPNG::deinit() { fake::record("deinit png"); }
void CL_SetupDisplay::init(bool) { fake::record("init display"); }
void CL_SetupDisplay::deinit() { fake::record("deinit display"); }

void CL_Surface::put_screen(int x, int y, int spr_no, CL_DisplayCard *card)
{
    if (spr_no != 0 || card != nullptr)
        fake::record("draw with sub-image or card");
    if (fake::recording)
        fake::record("draw " + data->file + " " + std::to_string(x) + " " + std::to_string(y));
    journal::drawn(this, x, y);
}

// Kept as handed over, before any test starts: reset leaves them.
void CL_PNGProvider::register_sizes(const char *folder, int side, const CL_DrawnSize *sizes,
                                    int count)
{
    fake::sizes = {folder, side, sizes, count};
}

CL_Surface *CL_PNGProvider::create(const CL_String &filename, CL_InputSourceProvider *provider,
                                   bool transparent, bool ignore_alphachannel)
{
    fake::record("load " + filename);
    if (provider != nullptr || !transparent || ignore_alphachannel)
        throw CL_Error("unexpected loading arguments for " + filename);
    if (fake::failLoad.count(filename) || !std::ifstream(filename))
        throw CL_Error("Cannot read picture " + filename);
    return new CL_Surface(new CL_SurfaceData{filename}, journal::pictureName(filename));
}

// No file is read: a sound's file is the layer's to check as the first frame is shown.
CL_Sound *CL_Sound::load(const CL_String &file)
{
    fake::soundsLoaded.push_back(file);
    return new CL_Sound(new CL_SoundData{file});
}

void CL_Sound::play()
{
    if (fake::recording)
        fake::askedSounds.push_back(data->file);
}

void CL_Display::set_videomode(int width, int height, int bpp, bool fullscreen, bool allow_resize,
                               bool video_memory)
{
    fake::record("videomode " + std::to_string(width) + " " + std::to_string(height) + " " +
                 std::to_string(bpp) + " " + std::to_string(fullscreen) + " " +
                 std::to_string(allow_resize) + " " + std::to_string(video_memory));
}

void CL_Display::flip_display(bool sync)
{
    ++fake::flips;
    for (const std::string &file : fake::askedSounds)
        fake::heard.push_back(file + " at flip " + std::to_string(fake::flips));
    fake::askedSounds.clear();
    fake::record(sync ? "flip sync" : "flip");
    journal::presented();
}

bool CL_Keyboard::get_keycode(int button_no)
{
    return button_no >= 0 && button_no < CL_NUM_KEYS && fake::down[button_no];
}

void CL_System::keep_alive()
{
    fake::down.reset();
    if (fake::pumps < static_cast<long>(fake::keys.size())) {
        for (int key : fake::keys[fake::pumps])
            fake::down.set(key);
    } else {
        fake::down.set(CL_KEY_ESCAPE);
        fake::down.set(CL_KEY_Q);
    }
    journal::pumped(fake::down);
    fake::record("pump");
    if (fake::onPump)
        fake::onPump(fake::pumps);
    ++fake::pumps;
}

void CL_System::sleep(int millis)
{
    fake::record("sleep " + std::to_string(millis));
    journal::slept(millis);
}

long long CL_System::get_seconds()
{
    long long now = fake::clock ? fake::clock() : static_cast<long long>(std::time(nullptr));
    return journal::seconds(now);
}
