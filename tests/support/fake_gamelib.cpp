// fake_gamelib.cpp -- the tests' back-end of the game library layer: records every call, draws
// nothing
#include "fake_gamelib.h"

#include <ctime>
#include <fstream>

#include "gamelib/backend.h"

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

static std::vector<std::string> askedSounds;  // since the last flip

// Puts recording back on as well, so a caller that wants it off has to switch it off after this
// call, as the soak does. The registered sizes stay, since they are handed over only once.
void reset()
{
    log.clear();
    recording = true;
    flips = pumps = 0;
    keys.clear();
    onPump = nullptr;
    failLoad.clear();
    clock = nullptr;
    front::releaseKeys();
    soundsLoaded.clear();
    heard.clear();
    askedSounds.clear();
}

// Compares only the first prefix.size() characters of each line. A line shorter than the prefix
// does not match, and an empty prefix returns the whole log in order.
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

// This back-end's own form of picture data: the file name is all that drawing needs to write its
// log line, so no pixels are kept.
struct CL_SurfaceData {
    std::string file;
};

struct CL_SoundData {
    std::string file;
};

std::string fake::fileOf(const CL_Surface *surface) { return surface->data->file; }

void backend::openConsole(const CL_String &title, int width, int height)
{
    fake::record("console " + title + " " + std::to_string(width) + " " + std::to_string(height));
}

void backend::closeConsole() { fake::record("console closed"); }
void backend::redirectOutput() { fake::record("redirect stdio"); }
void backend::showCloseMessage() { fake::record("close message"); }

void backend::start(Part part)
{
    // Indexed by the value of the part, so the names must stand in the order of the enumerators;
    // the same holds for the list in stop().
    const char *names[] = {"init core", "init png", "init display"};
    fake::record(names[static_cast<int>(part)]);
}

void backend::stop(Part part)
{
    const char *names[] = {"deinit core", "deinit png", "deinit display"};
    fake::record(names[static_cast<int>(part)]);
}

void backend::draw(const CL_Surface &picture, int x, int y, int subImage, CL_DisplayCard *card)
{
    if (subImage != 0 || card != nullptr)
        fake::record("draw with sub-image or card");
    // Checked here although record() checks it too: the joined line is long enough to need the
    // heap, and building it with recording off would show up as an allocation in the counts.
    if (fake::recording)
        fake::record("draw " + picture.data->file + " " + std::to_string(x) + " " +
                     std::to_string(y));
}

// Kept as handed over, before any test starts: reset leaves them.
void backend::registerSizes(const char *folder, int side, const CL_DrawnSize *sizes, int count)
{
    fake::sizes = {folder, side, sizes, count};
}

CL_SurfaceData *backend::loadPicture(const CL_String &filename, CL_InputSourceProvider *provider,
                                     bool transparent, bool ignoreAlphaChannel)
{
    // Logged before the checks, so a load that then throws still appears in the log.
    fake::record("load " + filename);
    if (provider != nullptr || !transparent || ignoreAlphaChannel)
        throw CL_Error("unexpected loading arguments for " + filename);
    // The file is opened but not read. Paths are relative, so the tests must run from the folder
    // that holds images/.
    if (fake::failLoad.count(filename) || !std::ifstream(filename))
        throw CL_Error("Cannot read picture " + filename);
    return new CL_SurfaceData{filename};
}

// No file is read: a sound's file is the layer's to check as the first frame is shown.
CL_SoundData *backend::loadSound(const CL_String &file)
{
    fake::soundsLoaded.push_back(file);
    return new CL_SoundData{file};
}

void backend::playSound(CL_SoundData *sound)
{
    if (fake::recording)
        fake::askedSounds.push_back(sound->file);
}

void backend::setVideoMode(int width, int height, int bpp, bool fullscreen, bool allowResize,
                           bool videoMemory)
{
    fake::record("videomode " + std::to_string(width) + " " + std::to_string(height) + " " +
                 std::to_string(bpp) + " " + std::to_string(fullscreen) + " " +
                 std::to_string(allowResize) + " " + std::to_string(videoMemory));
}

// The options are the program's, which the tests do not run.
void backend::startWindow(int, bool, bool) {}
void backend::startMuted(bool) {}

void backend::present(bool sync)
{
    // Counted before the sounds are labelled, so one asked for before the first frame reads "at
    // flip 1".
    ++fake::flips;
    for (const std::string &file : fake::askedSounds)
        fake::heard.push_back(file + " at flip " + std::to_string(fake::flips));
    fake::askedSounds.clear();
    fake::record(sync ? "flip sync" : "flip");
}

void backend::pump(CL_Keys &down, int (*)(int))
{
    down.reset();
    // The number of pumps so far is the index into the script: with two entries, pumps 0 and 1
    // follow it and pump 2 already reads Escape and Q.
    if (fake::pumps < static_cast<long>(fake::keys.size())) {
        for (int key : fake::keys[fake::pumps])
            down.set(key);
    } else {
        down.set(CL_KEY_ESCAPE);
        down.set(CL_KEY_Q);
    }
    fake::record("pump");
    // Runs before the count goes up, so the hook receives 0 for the first pump and fake::pumps
    // still equals its argument.
    if (fake::onPump)
        fake::onPump(fake::pumps);
    ++fake::pumps;
}

void backend::sleep(int millis) { fake::record("sleep " + std::to_string(millis)); }

long long backend::clock()
{
    // An unset std::function tests as false, which selects the real time.
    return fake::clock ? fake::clock() : static_cast<long long>(std::time(nullptr));
}
